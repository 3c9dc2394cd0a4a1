// The sign-in's offline pieces: PKCE, the loopback redirect, token responses, the SASL bearer
// messages and the refusals servers send back, read from tables.

#include "engine/auth/Json.h"
#include "engine/auth/OAuthCore.h"

#include <QTest>

using OAuth::ERedirect;

// Lets the enum travel through a QVariant, which addColumn and QFETCH need for the "kind" column.
Q_DECLARE_METATYPE(OAuth::ERedirect)

class TestOAuthCore : public QObject
{
    Q_OBJECT

private slots:
    // RFC 7636 appendix B.
    void pkceChallengeMatchesTheRfcExample()
    {
        // The challenge is the SHA-256 of the verifier in base64url without padding, so 32 hash
        // bytes become 43 characters.
        QCOMPARE(OAuth::S256Challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
                 std::string("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
        // 48 random bytes are a multiple of three, so base64 turns them into exactly 48 / 3 * 4 =
        // 64 characters with no padding. The alphabet check below then holds the token to
        // characters that need no escaping in a URL.
        const std::string a = OAuth::RandomToken(48), b = OAuth::RandomToken(48);
        QCOMPARE(a.size(), std::size_t(64));
        QVERIFY(a != b);
        QVERIFY(a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
                std::string::npos);
    }

    void authorizationUrlEncodesEveryValue()
    {
        OAuth::TAuthorizationRequest r;
        // The address already has a query, so the parameters must be joined on with "&" and the
        // tenant kept. A second "?" would spoil the query.
        r.authorizeUrl = "https://id.example/auth?tenant=x";
        r.clientId = "id with space&more";
        r.redirectUri = "http://127.0.0.1:4711/";
        r.scopes = "mail offline_access";
        r.state = "st";
        r.codeChallenge = "ch";
        r.loginHint = "ann@example.org";
        // The whole string is compared, so the order of the parameters is fixed too. Blanks become
        // %20 and not "+", and the "&" inside the client id becomes %26 so that it does not start
        // a new parameter.
        QCOMPARE(OAuth::AuthorizationUrl(r),
                 std::string(
                     "https://id.example/auth?tenant=x&response_type=code&client_id=id%20with%20space%26more"
                     "&redirect_uri=http%3A%2F%2F127.0.0.1%3A4711%2F&scope=mail%20offline_access&state=st"
                     "&code_challenge=ch&code_challenge_method=S256&login_hint=ann%40example.org"));
    }

    void redirect_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<ERedirect>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // The code is percent-decoded before it is returned: abc%2Fdef comes back as abc/def.
        QTest::newRow("code") << "/?code=abc%2Fdef&state=S1" << ERedirect::Code << "abc/def"
                              << "";
        // A whole address is read like the bare request target, and the state may stand before the
        // code.
        QTest::newRow("pasted full address")
            << "http://127.0.0.1:5/?state=S1&code=xyz" << ERedirect::Code << "xyz"
            << "";
        QTest::newRow("wrong state") << "/?code=abc&state=S2" << ERedirect::WrongState << ""
                                     << "state did not match";
        QTest::newRow("no state") << "/?code=abc" << ERedirect::WrongState << ""
                                  << "state did not match";
        // The state is compared before the error is looked at, so a reply that does not belong to
        // this sign-in cannot report a refusal either.
        QTest::newRow("error with wrong state")
            << "/?error=access_denied&state=X" << ERedirect::WrongState << ""
            << "state did not match";
        // Here "+" is decoded as a blank, and the description follows the error name in brackets.
        QTest::newRow("error") << "/?error=access_denied&error_description=The+user+said+no.&state=S1"
                               << ERedirect::Error << ""
                               << "refused the sign-in: access_denied (The user said no.)";
        QTest::newRow("empty code") << "/?code=&state=S1" << ERedirect::Error << ""
                                    << "empty authorization code";
        QTest::newRow("favicon") << "/favicon.ico" << ERedirect::NoCode << ""
                                 << "";
        // One bad escape makes the target count as carrying no code at all, even though its state
        // is right.
        QTest::newRow("malformed escape") << "/?code=%zz&state=S1" << ERedirect::NoCode << ""
                                          << "";
        // %0A decodes to a line break, which is replaced by a blank so that the message stays on
        // one line.
        QTest::newRow("control characters shown as spaces")
            << "/?error=bad%0Aline&state=S1" << ERedirect::Error << ""
            << "refused the sign-in: bad line";
    }
    void redirect()
    {
        QFETCH(QString, target);
        QFETCH(ERedirect, kind);
        QFETCH(QString, code);
        QFETCH(QString, message);
        std::string gotCode, gotMessage;
        // All rows are parsed with S1 as the expected state, so a target with S2, X or no state is
        // a mismatch.
        QCOMPARE(OAuth::ParseRedirect(target.toStdString(), "S1", gotCode, gotMessage), kind);
        QCOMPARE(QString::fromStdString(gotCode), code);
        QVERIFY2(QString::fromStdString(gotMessage).contains(message), gotMessage.c_str());
        // An empty expected text is contained in any message, so the check above proves nothing
        // for such rows. This one demands that a message is present exactly when the row expects
        // one.
        QCOMPARE(gotMessage.empty(), message.isEmpty());
    }

    void tokenResponse_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("invalidGrant");
        QTest::addColumn<QString>("detail"); // the refresh token on success, else part of the error
        QTest::newRow("full") << 200
                              << "{\"access_token\":\"A1\",\"token_type\":\"Bearer\",\"expires_in\":3599,"
                                 "\"refresh_token\":\"R1\"}"
                              << true << false << "R1";
        // The token type is matched without regard to case, and both the lifetime and the refresh
        // token may be left out; the latter is then returned empty.
        QTest::newRow("no refresh, lower-case type")
            << 200 << "{\"access_token\":\"A1\",\"token_type\":\"bearer\"}" << true << false << "";
        // Of the error replies in this table, invalid_grant alone sets the flag. The
        // invalid_client row below is refused as well but leaves it false.
        QTest::newRow("revoked refresh token")
            << 400 << "{\"error\":\"invalid_grant\",\"error_description\":\"Token has been revoked.\"}"
            << false << true << "refused: invalid_grant (Token has been revoked.)";
        QTest::newRow("other error") << 401 << "{\"error\":\"invalid_client\"}" << false << false
                                     << "refused: invalid_client";
        // Status 200 is not enough: a body that does not parse as a token reply is a failure.
        QTest::newRow("html page") << 200 << "<html><body>Service unavailable</body></html>" << false << false
                                   << "not a token";
        QTest::newRow("server error without json") << 502 << "Bad Gateway" << false << false << "HTTP 502";
        QTest::newRow("truncated json")
            << 200 << "{\"access_token\":\"A1\",\"token_type\":\"Bea" << false << false << "not a token";
        QTest::newRow("not a bearer token") << 200 << "{\"access_token\":\"A1\",\"token_type\":\"mac\"}"
                                            << false << false << "cannot use (mac)";
        // A lifetime of 0 is a valid number but gives a token that has run out on arrival, so it
        // gets its own message, unlike the text "soon" in the next row.
        QTest::newRow("already expired")
            << 200 << "{\"access_token\":\"A1\",\"token_type\":\"Bearer\",\"expires_in\":0}" << false << false
            << "already expired";
        QTest::newRow("expiry not a number")
            << 200 << "{\"access_token\":\"A1\",\"token_type\":\"Bearer\",\"expires_in\":\"soon\"}" << false
            << false << "not a token";
        QTest::newRow("empty access token")
            << 200 << "{\"access_token\":\"\",\"token_type\":\"Bearer\"}" << false << false << "not a token";
        // The JSON escapes decode to a real CR and LF. Inside a mail protocol command they would
        // end the line and let the rest, here QUIT, be read as a command of its own.
        QTest::newRow("line break in token")
            << 200 << "{\"access_token\":\"A\\r\\nQUIT\",\"token_type\":\"Bearer\"}" << false << false
            << "control characters";
    }
    void tokenResponse()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(bool, ok);
        QFETCH(bool, invalidGrant);
        QFETCH(QString, detail);
        OAuth::TTokenResponse r;
        std::string error;
        // Starts as true so that the parser has to write false itself. A flag left untouched would
        // fail all rows but the revoked one.
        bool grant = true;
        QCOMPARE(OAuth::ParseTokenResponse(status, body.toStdString(), r, error, &grant), ok);
        QCOMPARE(grant, invalidGrant);
        if (ok) {
            QCOMPARE(r.accessToken, std::string("A1"));
            QCOMPARE(QString::fromStdString(r.refreshToken), detail);
        } else {
            QVERIFY2(QString::fromStdString(error).contains(detail), error.c_str());
            // A refused reply must not leave a half-read token behind, even where the body held
            // one, as in the "mac" and expired rows.
            QVERIFY(r.accessToken.empty());
        }
    }

    void saslMessages()
    {
        // The literal is split after \x01 because a hex escape takes in all hex digits that
        // follow, and the "a" of "auth" is one.
        QCOMPARE(OAuth::XOAuth2Response("ann@example.org", "T0K"), std::string("user=ann@example.org\x01"
                                                                               "auth=Bearer T0K\x01\x01"));
        // Commas and equals signs separate fields in this header, so in the user name they are
        // written as =2C and =3D: "a,b=c" becomes "a=2Cb=3Dc".
        QCOMPARE(OAuth::OAuthBearerResponse("a,b=c", "pop.example", 995, "T0K"),
                 std::string("n,a=a=2Cb=3Dc,\x01host=pop.example\x01port=995\x01"
                             "auth=Bearer T0K\x01\x01"));
    }

    void refusal_data()
    {
        QTest::addColumn<QString>("challenge");
        QTest::addColumn<QString>("text");
        // The server's reply is base64 around a JSON object. The scope is added in brackets when
        // present and left out when not, as the next row shows.
        QTest::newRow("status and scope")
            << QString::fromLatin1(QByteArray("{\"status\":\"invalid_token\",\"scope\":\"mail\"}").toBase64())
            << "The server refused the sign-in token: invalid_token (scope mail)";
        QTest::newRow("status only") << QString::fromLatin1(QByteArray("{\"status\":\"401\"}").toBase64())
                                     << "The server refused the sign-in token: 401";
        // Valid base64 whose content is not JSON is shown as it stands.
        QTest::newRow("plain words") << QString::fromLatin1(QByteArray("token expired").toBase64())
                                     << "The server refused the sign-in token: token expired";
        // "%" is not in the base64 alphabet, so nothing can be decoded and the general sentence,
        // ending in a full stop, is used.
        QTest::newRow("not base64") << "%%%"
                                    << "The server refused the sign-in token.";
        QTest::newRow("empty") << ""
                               << "The server refused the sign-in token.";
    }
    void refusal()
    {
        QFETCH(QString, challenge);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(OAuth::DescribeBearerRefusal(challenge.toStdString())), text);
    }

    void json_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("escapes") << "{\"a\":\"x\\\"\\\\\\/\\u00e9\\ud83d\\ude00\"}" << true << "a"
                                 << QString::fromUtf8("x\"\\/\xc3\xa9\xf0\x9f\x98\x80");
        QTest::newRow("number and nested kept as text")
            << " {\"n\": -12.5e3, \"o\": {\"x\":[1,2]}} " << true << "o"
            << "{\"x\":[1,2]}";
        QTest::newRow("literal") << "{\"active\":true}" << true << "active"
                                 << "true";
        QTest::newRow("trailing text") << "{\"a\":\"b\"} x" << false << ""
                                       << "";
        QTest::newRow("lone surrogate") << "{\"a\":\"\\ud800\"}" << false << ""
                                        << "";
        // The C++ escape puts a real line break inside the JSON string, where JSON allows it only
        // in escaped form.
        QTest::newRow("raw control character") << "{\"a\":\"b\nc\"}" << false << ""
                                               << "";
        QTest::newRow("bare word") << "{\"a\":undefined}" << false << ""
                                   << "";
        // The brackets are balanced, so the depth of 100 is the one reason left to refuse this
        // text.
        QTest::newRow("deep nesting")
            << QString("{\"a\":") + QString(100, '[') + QString(100, ']') + "}" << false << ""
            << "";
        QTest::newRow("not an object") << "[\"a\"]" << false << ""
                                       << "";
    }
    void json()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, key);
        QFETCH(QString, value);
        std::map<std::string, std::string> out;
        QCOMPARE(ParseJsonObject(text.toStdString(), out), ok);
        // Looking up a missing key yields an empty string, which then fails against the expected
        // value. On failure the map must be empty, with no pairs left from before the error.
        if (ok)
            QCOMPARE(QString::fromStdString(out[key.toStdString()]), value);
        else
            QVERIFY(out.empty());
    }
};

QTEST_GUILESS_MAIN(TestOAuthCore)
#include "tst_oauthcore.moc"
