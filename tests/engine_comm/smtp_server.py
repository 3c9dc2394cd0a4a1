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
import urllib.parse
import urllib.request
import warnings

from aiosmtpd.controller import Controller
import base64

from aiosmtpd.smtp import MISSING, AuthResult, LoginPassword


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


class BearerAuth:
    """AUTH XOAUTH2 and OAUTHBEARER, checking the token at an RFC 7662 introspection endpoint."""

    def __init__(self, introspect):
        self.introspect = introspect

    def check(self, user, token):
        data = urllib.parse.urlencode({'token': token}).encode()
        try:
            with urllib.request.urlopen(self.introspect, data, timeout=10) as r:
                answer = json.loads(r.read())
        except Exception:
            return False
        return answer.get('active') is True and answer.get('username') == user

    async def run(self, server, args, parse, reply_to_refusal):
        if len(args) > 1:
            blob = args[1].encode()
        else:
            got = await server.challenge_auth('', encode_to_b64=False)
            if got is MISSING:
                return AuthResult(success=False, handled=True)
            blob = base64.b64encode(got)
        try:
            user, token = parse(base64.b64decode(blob, validate=True).decode())
        except Exception:
            await server.push('501 5.5.2 malformed bearer message')
            return AuthResult(success=False, handled=True)
        if self.check(user, token):
            return AuthResult(success=True, auth_data=LoginPassword(user.encode(), b""))
        refusal = json.dumps({'status': 'invalid_token', 'scope': 'mail'})
        await server.challenge_auth(refusal)
        return AuthResult(success=False, handled=False, message='535 5.7.8 token refused')

    @staticmethod
    def parse_xoauth2(text):
        fields = dict(f.split('=', 1) for f in text.split('\x01') if '=' in f)
        return fields['user'], fields['auth'].split(' ', 1)[1]

    @staticmethod
    def parse_oauthbearer(text):
        gs2, rest = text.split('\x01', 1)
        user = [p[2:] for p in gs2.split(',') if p.startswith('a=')][0].replace('=2C', ',').replace('=3D', '=')
        fields = dict(f.split('=', 1) for f in rest.split('\x01') if '=' in f)
        return user, fields['auth'].split(' ', 1)[1]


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
    ap.add_argument('--oauth-introspect')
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
    if a.oauth_introspect:
        bearer = BearerAuth(a.oauth_introspect)

        async def auth_XOAUTH2(server, args):
            return await bearer.run(server, args, BearerAuth.parse_xoauth2, '')

        async def auth_OAUTHBEARER(server, args):
            return await bearer.run(server, args, BearerAuth.parse_oauthbearer, '\x01')

        handler.auth_XOAUTH2 = auth_XOAUTH2
        handler.auth_OAUTHBEARER = auth_OAUTHBEARER
        kwargs.update(authenticator=authenticator, auth_required=True, auth_require_tls=(a.mode == 'starttls'),
                      auth_exclude_mechanism=['PLAIN', 'LOGIN'])
    elif a.user:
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
