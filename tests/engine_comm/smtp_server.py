#!/usr/bin/python3
"""A test SMTP server that keeps exactly the bytes it receives.

Each accepted message is written to DIR/tmp and renamed into DIR/new as <n>.eml, with its
envelope beside it as <n>.env (JSON). The chosen port is written to --port-file once the
server accepts connections. Runs until SIGTERM.
"""
import argparse
import json
import os
import signal
import socket
import ssl
import sys
import time
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult


class KeepBytes:
    def __init__(self, directory, refuse, refuse_sender):
        self.dir = directory
        self.refuse = refuse
        self.refuse_sender = refuse_sender
        self.count = 0

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if address.lower() in self.refuse_sender:
            return '553 5.7.1 sender not allowed'
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return '250 OK'

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refuse:
            return '550 5.1.1 no such user here'
        envelope.rcpt_tos.append(address)
        return '250 OK'

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        name = '%d.%d' % (int(time.time() * 1000), self.count)
        tmp = os.path.join(self.dir, 'tmp', name)
        with open(tmp + '.eml', 'wb') as f:
            f.write(envelope.original_content)
        with open(tmp + '.env', 'w') as f:
            json.dump({'from': envelope.mail_from, 'to': envelope.rcpt_tos,
                       'options': envelope.mail_options}, f)
        os.rename(tmp + '.env', os.path.join(self.dir, 'new', name + '.env'))
        os.rename(tmp + '.eml', os.path.join(self.dir, 'new', name + '.eml'))
        return '250 OK stored'


def free_port():
    s = socket.socket()
    s.bind(('127.0.0.1', 0))
    port = s.getsockname()[1]
    s.close()
    return port


def main():
    warnings.simplefilter('ignore')
    ap = argparse.ArgumentParser()
    ap.add_argument('--dir', required=True)
    ap.add_argument('--port-file', required=True)
    ap.add_argument('--mode', choices=['plain', 'starttls', 'tls'], default='plain')
    ap.add_argument('--cert')
    ap.add_argument('--key')
    ap.add_argument('--user')
    ap.add_argument('--password')
    ap.add_argument('--refuse', default='')
    ap.add_argument('--refuse-sender', default='')
    a = ap.parse_args()

    for sub in ('tmp', 'new'):
        os.makedirs(os.path.join(a.dir, sub), exist_ok=True)
    handler = KeepBytes(a.dir, {x.lower() for x in a.refuse.split(',') if x},
                        {x.lower() for x in a.refuse_sender.split(',') if x})

    ctx = None
    if a.mode != 'plain':
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(a.cert, a.key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (a.user is not None and getattr(auth_data, 'login', None) == a.user.encode()
              and getattr(auth_data, 'password', None) == a.password.encode())
        # handled=False lets the server answer 535 itself; otherwise the client would wait forever.
        return AuthResult(success=ok, handled=False)

    kwargs = dict(hostname='127.0.0.1', port=free_port(), data_size_limit=0, enable_SMTPUTF8=True)
    if a.user:
        kwargs.update(authenticator=authenticator, auth_required=True, auth_require_tls=(a.mode == 'starttls'))
    else:
        kwargs.update(auth_require_tls=False)
    if a.mode == 'starttls':
        kwargs.update(tls_context=ctx, require_starttls=True)
    elif a.mode == 'tls':
        kwargs.update(ssl_context=ctx)
    controller = Controller(handler, **kwargs)
    controller.start()
    with open(a.port_file + '.tmp', 'w') as f:
        f.write(str(controller.port))
    os.rename(a.port_file + '.tmp', a.port_file)

    signal.signal(signal.SIGTERM, lambda *_: (controller.stop(), sys.exit(0)))
    while True:
        time.sleep(3600)


if __name__ == '__main__':
    main()
