"""Checks one Kerberos (SPNEGO) token from an Authorization header, as a web server does: reads the base64
token as its argument and the service key from KRB5_KTNAME; prints the client's principal and the
answer token (base64, may be empty); exits non-zero when the token is not accepted. Run with the Python
that has the gssapi module (Debian's python3-gssapi)."""

import base64
import sys

import gssapi


def main():
    token = base64.b64decode(sys.argv[1])
    context = gssapi.SecurityContext(usage="accept", creds=gssapi.Credentials(usage="accept"))
    answer = context.step(token)
    if not context.complete:
        sys.exit(2)
    print(str(context.initiator_name))
    print(base64.b64encode(answer).decode() if answer else "")


if __name__ == "__main__":
    main()
