# A settings file: one 99 by 99 page carrying SecuritySettings.xml with the digital-ID file
# argv[1] under the name cora.p12; written to argv[2].
import base64, sys, pikepdf
p12 = open(sys.argv[1], 'rb').read()
xml = ('<?xml version="1.0" encoding="UTF-8"?>\n<SecuritySettings><DigitalIDs><DigitalIDFiles>'
       '<ID><ImportAction>1</ImportAction><Data>%s</Data><Name>cora.p12</Name></ID>'
       '</DigitalIDFiles></DigitalIDs></SecuritySettings>\n' % base64.b64encode(p12).decode())
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(99, 99))
pdf.attachments['SecuritySettings.xml'] = pikepdf.AttachedFileSpec(pdf, xml.encode())
pdf.save(sys.argv[2])
