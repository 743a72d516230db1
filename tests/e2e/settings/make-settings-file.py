# A settings file: one 99 by 99 page carrying SecuritySettings.xml with the digital IDs named by
# argv[1] and argv[3:] - a PKCS#12 file as a digital-ID file under its own base name, a ".aid"
# wallet as a soft-token ID, "account:NAME=URL" as a roaming-ID account; written to argv[2].
import base64, os, sys, pikepdf
from xml.sax.saxutils import escape
files, arcot, accounts = '', '', ''
for path in sys.argv[1:2] + sys.argv[3:]:
    if path.startswith('account:'):
        name, _, url = path[len('account:'):].partition('=')
        accounts += ('<Account><ImportAction>1</ImportAction><Name>%s</Name><URL>%s</URL></Account>'
                     % (escape(name), escape(url)))
        continue
    data = base64.b64encode(open(path, 'rb').read()).decode()
    if path.endswith('.aid'):
        arcot += '<ArcotID><Data>%s</Data></ArcotID>' % data
    else:
        files += ('<ID><ImportAction>1</ImportAction><Data>%s</Data><Name>%s</Name></ID>'
                  % (data, os.path.basename(path)))
xml = '<?xml version="1.0" encoding="UTF-8"?>\n<SecuritySettings>'
if files:
    xml += '<DigitalIDs><DigitalIDFiles>%s</DigitalIDFiles></DigitalIDs>' % files
if arcot:
    xml += '<ArcotIDs>%s</ArcotIDs>' % arcot
if accounts:
    xml += '<RoamingIDs><Accounts>%s</Accounts></RoamingIDs>' % accounts
xml += '</SecuritySettings>\n'
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(99, 99))
pdf.attachments['SecuritySettings.xml'] = pikepdf.AttachedFileSpec(pdf, xml.encode())
pdf.save(sys.argv[2])
