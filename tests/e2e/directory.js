// The address book's directory as scripts see it (run by tarvix_directory.sh).
var h = security.getHandler("Orvane.Nzb");
var dirs = h.directories;
console.println(dirs.length);
var info = dirs[0].info;
var keys = [];
for (var k in info) keys.push(k);
console.println(keys.sort().join(","));
console.println(info.dirStdEntryID + " " + info.dirStdEntryPrefDirHandlerID + " " +
                info.dirStdEntryDirType);
var own = security.getHandler("Orvane.Qvkline").directories;
console.println("default: " + (own ? own.length : 0));
try {
    dirs[0].info = { dirStdEntryID: "Orvane.Nzb.Nzb", dirStdEntryName: "x" };
    console.println("set");
} catch (e) {
    console.println("refused: " + e.message);
}
var c = dirs[0].connect();
console.println(c.canList + " " + c.canDoStandardSearch + " " + c.canDoCustomSearch + " " +
                c.canDoCustomUISearch);
var g = c.groups;
console.println(g.length + " " + g.join(","));
var found = c.search({ oParams: { fullName: "*" } });
var names = [];
for (var i = 0; i < found.length; i++) names.push(found[i].fullName);
console.println(found.length + " " + names.join(";"));
var ann = c.search({ oParams: { fullName: "Ann" } });
console.println(ann.length + " " + ann[0].email);
var sur = c.search({ oParams: { fullName: "Surname" } });
console.println(sur.length + " " + sur[0].email);
console.println(c.search({ fullName: "Ann" }, "Nowhere").length);
