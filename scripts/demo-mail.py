#!/usr/bin/python3
"""Writes the demo's sample mail into a Maildir: plain text in several charsets, HTML with inline
images, messages with attachments, plus the project's own test samples.

Usage: demo-mail.py MAILDIR [SAMPLES_DIR]
Files go to MAILDIR/new, named with their size (",S=") so the POP3 server need not measure them.
Addresses use the reserved example domains only.
"""
import email.policy
import os
import struct
import sys
import time
import zlib
from email.headerregistry import Address
from email.message import EmailMessage
from email.utils import format_datetime, make_msgid
from datetime import datetime, timedelta, timezone

POLICY = email.policy.default.clone(linesep='\n', max_line_length=76)
ME = Address('Demo User', 'demo', 'example.org')

PEOPLE = [
    ('Ada Fischer', 'ada@example.org'), ('Bruno Costa', 'bruno@example.net'),
    ('Chloé Martin', 'chloe@example.com'), ('Dmitri Volkov', 'dmitri@example.org'),
    ('Eri Tanaka', 'eri@example.net'), ('Fatima Haddad', 'fatima@example.com'),
]

# (charset, subject, body) in the language each charset is made for.
PLAIN = [
    ('us-ascii', 'Welcome to your new mailbox',
     'Hello,\n\nthis is a demo mailbox on a mail server running on this machine.\n'
     'Press Check to fetch more, reply, file messages into folders, or delete them:\n'
     'nothing leaves your computer.\n\nEnjoy!\n'),
    ('utf-8', 'Grüße aus Köln – Café um 15 Uhr?',
     'Hallo,\n\nhast du morgen Zeit für einen Kaffee? Ich bringe die Unterlagen mit.\n\n'
     'Viele Grüße\nAda\n'),
    ('iso-8859-1', 'Réunion de lundi : ordre du jour',
     'Bonjour à tous,\n\nvoici l\'ordre du jour de la réunion de lundi :\n'
     ' 1. bilan de l\'été\n 2. budget 2025\n 3. questions diverses\n\nÀ bientôt,\nChloé\n'),
    ('iso-8859-15', 'Facture de 120 € pour la révision',
     'Bonjour,\n\nla révision du vélo coûte 120 € (pièces comprises).\n\nCordialement\n'),
    ('windows-1252', 'Quotes “like these” and a dash – from an old program',
     'Hi,\n\nthis message uses the “smart quotes” and the … ellipsis of windows-1252.\n\n— Bruno\n'),
    ('koi8-r', 'Привет из Москвы',
     'Здравствуйте!\n\nОтправляю фотографии с конференции на следующей неделе.\n\nС уважением,\nДмитрий\n'),
    ('iso-2022-jp', '会議の件について',
     'お疲れさまです。\n\n来週の会議は木曜日の午後二時からです。\nよろしくお願いします。\n\n田中\n'),
    ('shift_jis', '資料を送ります',
     'こんにちは。\n\n昨日の資料をお送りします。ご確認ください。\n'),
    ('euc-kr', '안녕하세요, 회의 일정입니다',
     '안녕하세요.\n\n다음 주 회의는 월요일 오전 열 시입니다.\n감사합니다.\n'),
    ('gb2312', '周末一起去爬山吗？',
     '你好！\n\n这个周末天气很好，我们一起去爬山吧。\n'),
    ('iso-8859-7', 'Καλημέρα από την Αθήνα',
     'Γεια σου,\n\nστέλνω τις φωτογραφίες από το ταξίδι.\n\nΦιλικά\n'),
    ('utf-8', 'A longer letter with a quoted reply',
     'Hi,\n\n' + 'It is a long story, so here it is in full. ' * 30 +
     '\n\n> On Monday you wrote:\n> Could you tell me what happened?\n>\n> Thanks\n\nBest,\nFatima\n'),
]


def png(width, height, rgb):
    """A small solid-colour picture with a lighter diagonal, as PNG bytes."""
    rows = b''
    for y in range(height):
        row = bytearray()
        for x in range(width):
            light = abs(x - y) < 3
            row += bytes(min(255, c + 90) if light else c for c in rgb)
        rows += b'\x00' + bytes(row)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def pdf(text):
    """A one-page PDF showing one line of text."""
    stream = ('BT /F1 18 Tf 72 720 Td (%s) Tj ET' % text).encode()
    objs = [b'<< /Type /Catalog /Pages 2 0 R >>',
            b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
            b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R '
            b'/Resources << /Font << /F1 5 0 R >> >> >>',
            b'<< /Length %d >>\nstream\n' % len(stream) + stream + b'\nendstream',
            b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>']
    out = b'%PDF-1.4\n'
    offsets = []
    for i, o in enumerate(objs, 1):
        offsets.append(len(out))
        out += b'%d 0 obj\n' % i + o + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1)
    out += b''.join(b'%010d 00000 n \n' % o for o in offsets)
    out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objs) + 1, xref)
    return out


def base(n, subject, sender):
    m = EmailMessage(policy=POLICY)
    m['From'] = Address(sender[0], addr_spec=sender[1])
    m['To'] = ME
    m['Subject'] = subject
    m['Date'] = format_datetime(datetime.now(timezone.utc) - timedelta(hours=5 * n + 1))
    m['Message-ID'] = make_msgid('demo%d' % n, 'example.org')
    return m


def plain_messages(start):
    out = []
    for i, (charset, subject, body) in enumerate(PLAIN):
        m = base(start + i, subject, PEOPLE[i % len(PEOPLE)])
        m.set_content(body, charset=charset if charset != 'us-ascii' else 'us-ascii',
                      cte='quoted-printable' if charset in ('utf-8', 'iso-8859-1', 'iso-8859-15', 'windows-1252')
                      else None)
        out.append(m)
    return out


def html_messages(start):
    colours = [(200, 40, 40), (40, 140, 60), (40, 70, 200), (220, 160, 20), (120, 40, 160), (20, 150, 160),
               (90, 90, 90), (230, 90, 140)]
    topics = ['Newsletter: autumn highlights', 'Photos from the trip', 'Your order has shipped',
              'Invitation: summer party', 'Weekly report with charts', 'Recipe of the week',
              'Team picture', 'Product announcement']
    out = []
    for i, topic in enumerate(topics):
        m = base(start + i, topic, PEOPLE[(i + 2) % len(PEOPLE)])
        pictures = [png(64, 48, colours[i]), png(32, 32, colours[(i + 3) % len(colours)])]
        cids = [make_msgid('img%d_%d' % (i, k), 'example.org') for k in range(len(pictures))]
        m.set_content('%s\n\nThis message is best seen as HTML; it shows two pictures.\n' % topic)
        html = ('<html><body style="font-family:sans-serif">'
                '<h2 style="color:#%02x%02x%02x">%s</h2>' % (colours[i] + (topic,)) +
                '<p>Dear reader,</p><p>here are <b>two pictures</b> shown <i>inside</i> the message:</p>'
                '<p><img src="cid:%s" alt="first picture"> <img src="cid:%s" alt="second picture"></p>'
                '<table border="1" cellpadding="4"><tr><th>Item</th><th>Amount</th></tr>'
                '<tr><td>Apples</td><td>3</td></tr><tr><td>Pears</td><td>5</td></tr></table>'
                '<p>A link: <a href="https://www.example.org/">example.org</a></p>'
                '</body></html>' % (cids[0][1:-1], cids[1][1:-1]))
        m.add_alternative(html, subtype='html')
        related = m.get_payload()[1]
        for k, (data, cid) in enumerate(zip(pictures, cids)):
            related.add_related(data, 'image', 'png', cid=cid, filename='picture%d.png' % (k + 1))
        out.append(m)
    return out


def attachment_messages(start):
    out = []
    samples = [
        ('Spreadsheet for the budget', [('budget.csv', 'text', 'csv',
                                         'item,amount\nrent,900\nfood,350\ntravel,120\n'.encode())]),
        ('The signed contract', [('contract.pdf', 'application', 'pdf', pdf('Contract - signed copy'))]),
        ('Holiday picture', [('beach.png', 'image', 'png', png(120, 80, (30, 120, 200)))]),
        ('Notes with an accented file name', [('Überblick – Notizen.txt', 'text', 'plain',
                                               'Stichpunkte für Montag:\n- Plan\n- Termine\n'.encode())]),
        ('Two documents and a picture', [('agenda.txt', 'text', 'plain', b'1. Welcome\n2. Plans\n3. Lunch\n'),
                                         ('minutes.pdf', 'application', 'pdf', pdf('Minutes of the meeting')),
                                         ('chart.png', 'image', 'png', png(96, 64, (200, 100, 20)))]),
        ('A bigger attachment', [('data.bin', 'application', 'octet-stream',
                                  bytes((i * 37) % 256 for i in range(200000)))]),
        ('Calendar file', [('meeting.ics', 'text', 'calendar',
                            b'BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nSUMMARY:Team meeting\n'
                            b'DTSTART:20250106T100000Z\nDTEND:20250106T110000Z\nEND:VEVENT\nEND:VCALENDAR\n')]),
        ('Фото и документ', [('отчёт.txt', 'text', 'plain', 'Отчёт за месяц.\n'.encode()),
                             ('фото.png', 'image', 'png', png(48, 48, (160, 30, 30)))]),
    ]
    for i, (subject, files) in enumerate(samples):
        m = base(start + i, subject, PEOPLE[(i + 4) % len(PEOPLE)])
        m.set_content('Hello,\n\nplease find %d file(s) attached.\n\nRegards\n' % len(files), charset='utf-8')
        for name, main, sub, data in files:
            if main == 'text':
                m.add_attachment(data.decode('utf-8'), subtype=sub, charset='utf-8', filename=name)
            else:
                m.add_attachment(data, maintype=main, subtype=sub, filename=name)
        out.append(m)
    return out


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    maildir = sys.argv[1]
    for sub in ('new', 'cur', 'tmp'):
        os.makedirs(os.path.join(maildir, sub), exist_ok=True)
    raws = [m.as_bytes(policy=POLICY) for m in plain_messages(0) + html_messages(20) + attachment_messages(40)]
    if len(sys.argv) > 2 and os.path.isdir(sys.argv[2]):
        for name in sorted(os.listdir(sys.argv[2])):
            with open(os.path.join(sys.argv[2], name), 'rb') as f:
                raws.append(f.read().replace(b'\r\n', b'\n'))
    now = int(time.time())
    for n, raw in enumerate(raws):
        name = '%d.M%dP%d.demo,S=%d' % (now - len(raws) + n, n, os.getpid(), len(raw))
        with open(os.path.join(maildir, 'tmp', name), 'wb') as f:
            f.write(raw)
        os.rename(os.path.join(maildir, 'tmp', name), os.path.join(maildir, 'new', name))
    print(len(raws))


if __name__ == '__main__':
    main()
