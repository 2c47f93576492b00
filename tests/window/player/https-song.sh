#!/usr/bin/env bash
# Runs the https song test with a certificate authority of its own that the player trusts: the
# authority and a server certificate for 127.0.0.1 are made now with openssl, and inside a private
# mount namespace (unshare -m, as root) a bundle of that authority alone is bind-mounted over
# /etc/ssl/certs/ca-certificates.crt, the file GIO's TLS backend (glib-networking, which libsoup
# uses) reads its trusted authorities from. A second authority, trusted by no one, signs the
# certificate of a server the player must refuse. Nothing outside the namespace sees the bundle.
#   https-song.sh PLAYER_HTTPS_TEST
# Exit 77 (skipped) where that cannot be done here.
set -euo pipefail
test_binary=$(realpath "$1")
bundle_path=/etc/ssl/certs/ca-certificates.crt
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "needs root for a private mount namespace"
command -v openssl >/dev/null || skip "needs openssl"
[ -f "$bundle_path" ] || skip "no $bundle_path to stand in for (ca-certificates)"
# unshare -m makes every mount private in the new namespace, which it cannot where / is no mount
# (a chroot); there every mount must be private already, so that nothing propagates out.
namespace=(unshare -m)
if ! unshare -m true 2>/dev/null; then
  ! grep -q ' shared:' /proc/self/mountinfo || skip "unshare -m is not allowed here"
  namespace=(unshare -m --propagation unchanged)
  "${namespace[@]}" true 2>/dev/null || skip "unshare -m is not allowed here"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# An authority, and a server certificate for 127.0.0.1 that it signs.
authority() {
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj "/CN=$2" -keyout "$1.key" -out "$1.pem" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign 2>/dev/null
}
server_certificate() {
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=127.0.0.1 \
    -keyout "$1.key" -out "$1.csr" 2>/dev/null
  printf '%s\n' subjectAltName=IP:127.0.0.1 basicConstraints=CA:FALSE \
    keyUsage=digitalSignature extendedKeyUsage=serverAuth >"$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -set_serial "0x$(openssl rand -hex 8)" \
    -days 2 -extfile "$1.ext" -out "$1.pem" 2>/dev/null
}
authority trusted "Zorvane test authority"
authority stranger "Authority trusted by no one"
server_certificate server trusted
server_certificate untrusted stranger
cp trusted.pem bundle.crt

export ZORVANE_TLS_CERT=$work/server.pem ZORVANE_TLS_KEY=$work/server.key
export ZORVANE_TLS_UNTRUSTED_CERT=$work/untrusted.pem ZORVANE_TLS_UNTRUSTED_KEY=$work/untrusted.key
# The test runs in the namespace; the script stays outside to remove the folder afterwards.
"${namespace[@]}" sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' sh \
  "$work/bundle.crt" "$bundle_path" "$test_binary" && status=0 || status=$?
exit "$status"
