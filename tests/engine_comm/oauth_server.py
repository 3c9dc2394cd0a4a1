#!/usr/bin/python3
"""A small OAuth2 authorization server for the sign-in tests and the demo.

  GET  /authorize   code flow with PKCE S256; signs the user in at once (no login page) and
                    redirects to the loopback redirect_uri with code and state
  POST /token       grant_type authorization_code (checks the code_verifier) and refresh_token
  POST /introspect  RFC 7662: {"active": true, "username": ...} for a live access token
  POST /control     JSON settings for the next answers (see CONTROLS); GET /control: counters

The chosen port is written to --port-file once the server listens on 127.0.0.1. Runs until SIGTERM.
Tokens are random and only ever live in this process.
"""
import argparse
import base64
import hashlib
import json
import os
import secrets
import signal
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# What a test may set through POST /control (each stays until changed):
#   user              the user every sign-in signs in (default: the login_hint)
#   access_lifetime   seconds an access token lives (expires_in), default 3600
#   authorize_error   redirect with error=<value> instead of a code
#   wrong_state       redirect with a state that is not the client's
#   token_fail        "garbage" (200 with HTML), "timeout" (no answer for 60 s), "expired"
#                     (expires_in 0), "server_error" (500 with an error JSON), or "" (normal)
#   no_refresh_token  the code exchange gives no refresh token
#   revoke_refresh    every refresh token issued so far is revoked (one-shot)
#   revoke_access     every access token issued so far is revoked (one-shot)
#   client_secret     the token endpoint answers invalid_client unless the client sends this secret
# GET /control also lists every token issued so far ("issued"), for tests that look for leaks.
CONTROLS = ('user', 'access_lifetime', 'authorize_error', 'wrong_state', 'token_fail', 'no_refresh_token',
            'revoke_refresh', 'revoke_access', 'client_secret')


class State:
    def __init__(self, client_id):
        self.lock = threading.Lock()
        self.client_id = client_id
        self.settings = {'access_lifetime': 3600, 'token_fail': ''}
        self.codes = {}      # code -> (challenge, redirect_uri, user)
        self.refresh = {}    # refresh token -> user
        self.access = {}     # access token -> (user, expiry)
        self.issued = []     # every token handed out
        self.counts = {'authorize': 0, 'code_exchange': 0, 'refresh': 0, 'introspect': 0,
                       'introspect_inactive': 0, 'with_client_secret': 0}


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b'=').decode()


class Handler(BaseHTTPRequestHandler):
    server_version = 'TestAuth/1'

    def log_message(self, fmt, *args):
        sys.stderr.write('%s\n' % (fmt % args))

    @property
    def st(self):
        return self.server.state

    def reply(self, code, body, ctype='application/json', headers=None):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(code)
        self.send_header('Content-Type', ctype)
        self.send_header('Content-Length', str(len(data)))
        self.send_header('Cache-Control', 'no-store')
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(data)

    def json(self, code, obj):
        self.reply(code, json.dumps(obj))

    def form(self):
        n = int(self.headers.get('Content-Length') or 0)
        raw = self.rfile.read(n).decode()
        return raw, {k: v[0] for k, v in urllib.parse.parse_qs(raw, keep_blank_values=True).items()}

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        q = {k: v[0] for k, v in urllib.parse.parse_qs(url.query, keep_blank_values=True).items()}
        if url.path == '/control':
            with self.st.lock:
                return self.json(200, dict(self.st.counts, settings=self.st.settings, issued=self.st.issued))
        if url.path != '/authorize':
            return self.reply(404, 'no such page', 'text/plain')
        redirect = q.get('redirect_uri', '')
        if not redirect.startswith('http://127.0.0.1:') or q.get('client_id') != self.st.client_id:
            return self.reply(400, 'bad client or redirect_uri', 'text/plain')
        if q.get('response_type') != 'code' or q.get('code_challenge_method') != 'S256' or \
                len(q.get('code_challenge', '')) != 43 or not q.get('state'):
            return self.reply(400, 'bad authorization request', 'text/plain')
        with self.st.lock:
            s = self.st.settings
            self.st.counts['authorize'] += 1
            state = 'not-' + q['state'] if s.get('wrong_state') else q['state']
            if s.get('authorize_error'):
                params = {'error': s['authorize_error'], 'error_description': 'The user said no.', 'state': state}
            else:
                code = secrets.token_urlsafe(24)
                self.st.codes[code] = (q['code_challenge'], redirect, s.get('user') or q.get('login_hint', ''))
                params = {'code': code, 'state': state}
        self.reply(302, '', 'text/plain', {'Location': redirect + '?' + urllib.parse.urlencode(params)})

    def issue(self, user, with_refresh):
        s = self.st.settings
        access = secrets.token_urlsafe(32)
        life = int(s.get('access_lifetime', 3600))
        self.st.access[access] = (user, time.time() + life)
        self.st.issued.append(access)
        out = {'access_token': access, 'token_type': 'Bearer', 'expires_in': life}
        if s.get('token_fail') == 'expired':
            out['expires_in'] = 0
        if with_refresh:
            r = secrets.token_urlsafe(32)
            self.st.refresh[r] = user
            self.st.issued.append(r)
            out['refresh_token'] = r
        return out

    def do_POST(self):
        url = urllib.parse.urlsplit(self.path)
        raw, f = self.form()
        if url.path == '/control':
            changes = json.loads(raw or '{}')
            with self.st.lock:
                for k, v in changes.items():
                    if k not in CONTROLS:
                        return self.json(400, {'error': 'unknown control ' + k})
                    if k == 'revoke_refresh' and v:
                        self.st.refresh.clear()
                    elif k == 'revoke_access' and v:
                        self.st.access.clear()
                    else:
                        self.st.settings[k] = v
            return self.json(200, {'ok': True})
        if url.path == '/introspect':
            with self.st.lock:
                self.st.counts['introspect'] += 1
                entry = self.st.access.get(f.get('token', ''))
                if entry and entry[1] > time.time():
                    return self.json(200, {'active': True, 'username': entry[0], 'exp': int(entry[1])})
                self.st.counts['introspect_inactive'] += 1
            return self.json(200, {'active': False})
        if url.path != '/token':
            return self.reply(404, 'no such page', 'text/plain')
        with self.st.lock:
            fail = self.st.settings.get('token_fail', '')
        if fail == 'timeout':
            time.sleep(60)
            return
        if fail == 'garbage':
            return self.reply(200, '<html><body>Service temporarily unavailable</body></html>', 'text/html')
        if fail == 'server_error':
            return self.json(500, {'error': 'temporarily_unavailable'})
        if f.get('client_id') != self.st.client_id:
            return self.json(401, {'error': 'invalid_client'})
        with self.st.lock:
            secret = self.st.settings.get('client_secret', '')
            if secret and f.get('client_secret') != secret:
                return self.json(401, {'error': 'invalid_client', 'error_description': 'wrong client secret'})
            if secret:
                self.st.counts['with_client_secret'] += 1
        with self.st.lock:
            grant = f.get('grant_type')
            if grant == 'authorization_code':
                self.st.counts['code_exchange'] += 1
                entry = self.st.codes.pop(f.get('code', ''), None)
                if not entry or entry[1] != f.get('redirect_uri'):
                    return self.json(400, {'error': 'invalid_grant', 'error_description': 'unknown code'})
                verifier = f.get('code_verifier', '')
                if b64url(hashlib.sha256(verifier.encode()).digest()) != entry[0]:
                    return self.json(400, {'error': 'invalid_grant', 'error_description': 'PKCE verification failed'})
                return self.json(200, self.issue(entry[2], not self.st.settings.get('no_refresh_token')))
            if grant == 'refresh_token':
                self.st.counts['refresh'] += 1
                user = self.st.refresh.get(f.get('refresh_token', ''))
                if user is None:
                    return self.json(400, {'error': 'invalid_grant', 'error_description': 'Token has been revoked.'})
                return self.json(200, self.issue(user, False))
        return self.json(400, {'error': 'unsupported_grant_type'})


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--port-file', required=True)
    ap.add_argument('--client-id', default='mailbox-test-client')
    a = ap.parse_args()
    httpd = ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    httpd.daemon_threads = True
    httpd.state = State(a.client_id)
    with open(a.port_file + '.tmp', 'w') as f:
        f.write(str(httpd.server_address[1]))
    os.rename(a.port_file + '.tmp', a.port_file)
    signal.signal(signal.SIGTERM, lambda *_: (threading.Thread(target=httpd.shutdown).start()))
    httpd.serve_forever()


if __name__ == '__main__':
    main()
