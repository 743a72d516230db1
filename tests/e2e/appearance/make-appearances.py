#!/usr/bin/python3
# make-appearances.py FILE NAME:KIND:LOGO[:DIR] ...: writes the saved-appearance file FILE
# ("appearances.tarvdata") with pikepdf, one page per appearance in the order given: KIND
# None, Name or Icon (Icon carries a red 60 by 30 graphic as the page's form "FRM"), LOGO 1 to
# draw the logo behind, DIR 0 automatic, 1 right to left, 2 left to right.  Every appearance
# shows the name, reason and date items with their labels.  The key of each page is the
# category header, the owner (none: "None"), "=" and the name, with any "=" of the name a blank.
import pikepdf, sys

HEADER, NONE = 'Signature appearances', 'None'


def appearance_page(pdf, kind, logo, direction):
    settings = pikepdf.Dictionary(
        Name=True, DN=False, Reason=True, Location=False, Date=True, Label=True,
        Logo=bool(logo), DIR=int(direction), NZD=0x30, Icon=pikepdf.Name('/' + kind))
    if kind != 'Icon':
        page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 500, 150])
    else:
        graphic = pikepdf.Stream(pdf, b'1 0 0 rg 0 0 60 30 re f')
        graphic.Type = pikepdf.Name.XObject
        graphic.Subtype = pikepdf.Name.Form
        graphic.BBox = [0, 0, 60, 30]
        page = pikepdf.Dictionary(
            Type=pikepdf.Name.Page, MediaBox=[0, 0, 60, 30],
            Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(FRM=graphic)),
            Contents=pikepdf.Stream(pdf, b'q 1 0 0 1 0 0 cm /FRM Do Q'))
    page[pikepdf.Name('/ORVQ_Qvkline_IconAP')] = settings
    return page


def main():
    out, specs = sys.argv[1], sys.argv[2:]
    pdf = pikepdf.new()
    names = pikepdf.Array()
    for spec in specs:
        parts = spec.split(':')
        name, kind, logo = parts[0], parts[1], parts[2]
        direction = parts[3] if len(parts) > 3 else '0'
        pdf.pages.append(pikepdf.Page(appearance_page(pdf, kind, int(logo), direction)))
        names.append(pikepdf.String(HEADER + NONE + '=' + (name or NONE).replace('=', ' ')))
        names.append(pdf.pages[-1].obj)
    pdf.Root.Names = pdf.make_indirect(
        pikepdf.Dictionary(Pages=pdf.make_indirect(pikepdf.Dictionary(Names=names))))
    pdf.save(out)


main()
