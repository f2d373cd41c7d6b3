#!/usr/bin/env bash
# A signed release with a throwaway CA and key made for the run: scripts/sign
# signs the release of the working tree, scripts/package attaches the
# signatures into SHIPPED (the release every later test runs), and the signed
# files are checked against what scripts/sign signed, against the CA, and
# against signatures that do not belong to them. The signatures stay in
# SIGNATURES/<version>/ for the reproducible step, which attaches them from
# another copy of the tree. Last, the winget and Scoop manifests of the signed
# release are checked against its files.
#
#   signing.sh BUILD_ROOT SHIPPED SIGNATURES
#
# SHIPPED is the unsigned release of the working tree (scripts/package made
# it just before); its description gives the version.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/testing/lib.sh"
build_root=$(realpath -m "$1") shipped=$(realpath -m "$2") signatures_root=$(realpath -m "$3")
version=$(release_value "$shipped" version)
named() {  # named KIND [PROGRAM [ARCHITECTURE]]: the release's file of that kind
  /usr/bin/python3 "$root/packaging/release.py" files "$shipped" --kind "$1" ${2:+--program "$2"} \
    --architecture "${3:-x86_64}"
}
voltamp_zip=$(named zip Voltamp) voltamp_x86_zip=$(named zip Voltamp x86) mutefield_zip=$(named zip Mutefield)
msi_name=$(named msi)
signatures=$signatures_root/$version
work=$(mktemp -d "${TMPDIR:-/tmp}/signing-test.XXXXXX")
tsa_pid=''
decoy=$build_root/signing-test-decoy
trap '[ -z "$tsa_pid" ] || kill "$tsa_pid"; rm -rf "$work" "$decoy"' EXIT
start=$SECONDS

# --- the throwaway keys: a CA, its code-signing certificate, one without that
# usage, and another CA. Dated a day back, so that no clock's second makes the
# signing time precede them.
cat >"$work/x509.cnf" <<'EOF'
[req]
distinguished_name = dn
[dn]
[ca]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[signer]
basicConstraints = critical,CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[server]
basicConstraints = critical,CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
[timestamping]
basicConstraints = critical,CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = critical,timeStamping
EOF
cat >"$work/tsa.cnf" <<EOF
[tsa]
default_tsa = throwaway
[throwaway]
serial = $work/tsa.serial
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512, sha1
accuracy = secs:1
ess_cert_id_alg = sha256
EOF
echo 01 >"$work/tsa.serial"
yesterday=$(date -u -d '-1 day' '+%Y-%m-%d %H:%M:%S')
keys() {  # keys <name> <CA name> <extensions> <subject>
  faketime "$yesterday" openssl req -new -newkey rsa:3072 -nodes -keyout "$work/$1.key" -out "$work/$1.csr" \
    -subj "/CN=$4" -config "$work/x509.cnf" 2>/dev/null
  faketime "$yesterday" openssl x509 -req -in "$work/$1.csr" -CA "$work/$2.pem" -CAkey "$work/$2.key" \
    -CAcreateserial -days 30 -extfile "$work/x509.cnf" -extensions "$3" -out "$work/$1.pem" 2>/dev/null
  cat "$work/$1.pem" "$work/$2.pem" >"$work/$1-chain.pem"
}
for ca in ca other-ca tsa-ca; do
  faketime "$yesterday" openssl req -x509 -newkey rsa:3072 -nodes -keyout "$work/$ca.key" -out "$work/$ca.pem" \
    -days 30 -subj "/CN=Throwaway $ca" -config "$work/x509.cnf" -extensions ca 2>/dev/null
done
keys signer ca signer "Throwaway signer"
keys server ca server "Throwaway server"
keys tsa tsa-ca timestamping "Throwaway time-stamp authority"
printf 'right password' >"$work/password"
printf 'wrong password' >"$work/wrong-password"
openssl pkcs12 -export -inkey "$work/signer.key" -in "$work/signer.pem" -certfile "$work/ca.pem" \
  -passout "file:$work/password" -out "$work/signer.p12"
echo "signing: throwaway keys made in $((SECONDS - start)) s"
# A time-stamp authority of its own, on a free port.
/usr/bin/python3 "$root/packaging/tests/tsa_server.py" "$work/tsa.cnf" "$work/tsa.key" "$work/tsa.pem" \
  "$work/tsa-ca.pem" >"$work/tsa.port" &
tsa_pid=$!
for _ in $(seq 50); do [ -s "$work/tsa.port" ] && break; sleep 0.1; done
tsa=http://127.0.0.1:$(cat "$work/tsa.port")/

# --- what scripts/sign refuses, each with one line and nothing written -----------
nothing_signed() {
  if [ -e "$signatures" ] || ls -A "$signatures_root" 2>/dev/null | grep -q .; then
    echo "something was written to $signatures_root"
    return 1
  fi
}
REFUSAL_LEAVES=nothing_signed
refused() { expect_refusal --one-line "$@"; }
rm -rf "$signatures_root"
# A clean checkout is signed as a maintainer signs it; a working tree with
# changes (a developer's test run) as it is.
sign=("$root/scripts/sign" --build-dir "$build_root" --signatures "$signatures")
[ -z "$(git -C "$root" status --porcelain --untracked-files=normal)" ] || sign+=(--allow-dirty)
refused "missing key" "key .*signer-missing.key is missing" \
  "${sign[@]}" --cert "$work/signer-chain.pem" --key "$work/signer-missing.key"
refused "not a key" "cannot be read as a private key" \
  "${sign[@]}" --cert "$work/signer-chain.pem" --key "$work/signer.pem"
refused "key of another certificate" "not the key of the chain's first certificate" \
  "${sign[@]}" --cert "$work/signer-chain.pem" --key "$work/server.key"
refused "wrong password" "cannot be opened: wrong password" \
  "${sign[@]}" --pkcs12 "$work/signer.p12" --password-file "$work/wrong-password"
refused "no password and no terminal" "no terminal to ask" "${sign[@]}" --pkcs12 "$work/signer.p12"
refused "certificate without code signing" "not for code signing" \
  "${sign[@]}" --cert "$work/server-chain.pem" --key "$work/server.key"
refused "chain without its root" "does not end with its root" \
  "${sign[@]}" --cert "$work/signer.pem" --key "$work/signer.key"
refused "time-stamp server that does not answer" "osslsigncode sign failed" \
  "${sign[@]}" --cert "$work/signer-chain.pem" --key "$work/signer.key" --timestamp http://127.0.0.1:9/
refused "time-stamp of an authority the signatures do not trust" "its time-stamp does not verify" \
  "${sign[@]}" --cert "$work/signer-chain.pem" --key "$work/signer.key" --timestamp "$tsa"
git clone --quiet --no-hardlinks "$root" "$work/clone"
release_commit() { /usr/bin/python3 "$work/clone/packaging/source_tree.py" stamp "$work/clone" --field commit; }
before=$(release_commit)
echo scratch >"$work/clone/notes.txt"
refused "checkout with changes" "not committed" \
  "$work/clone/scripts/sign" --signatures "$signatures" --cert "$work/signer-chain.pem" --key "$work/signer.key"
REFUSAL_LEAVES=''

# A commit of nothing but signatures leaves the release's date and package code.
mkdir -p "$work/clone/packaging/signatures/$version" && mv "$work/clone/notes.txt" "$work/clone/packaging/signatures/$version/"
git -C "$work/clone" add -A && git -C "$work/clone" -c user.name=t -c user.email=t@t commit --quiet -m signatures
after=$(release_commit)
[ "$before" = "$after" ] && [ "$after" != "$(git -C "$work/clone" rev-parse HEAD)" ] &&
  ok "a commit of signatures only leaves the release commit at ${after:0:12}" ||
  fail "the release commit moved with a commit of signatures ($before, then $after)"
# What scripts/package refuses, as the linux tests check it, holds after such
# a commit too: the tree is clean, and its stamp is the release's.
if "$root/packaging/tests/package_refusals.sh" "$work/clone" >"$work/refusals.log" 2>&1; then
  ok "after a commit of signatures, scripts/package refuses as before"
else
  fail "after a commit of signatures, package_refusals.sh fails:"; cat "$work/refusals.log" >&2
fi

# Signing reads the release it builds, not whatever else lies in the build
# folder: here another shipping build configured beside it, as
# scripts/run mutefield-windows makes one.
(cd "$root" && cmake --preset release-windows -B "$decoy") >"$work/decoy.log" 2>&1 ||
  { cat "$work/decoy.log" >&2; fail "the other shipping build could not be configured"; }

# --- sign, from the PKCS#12 file, then attach -------------------------------------
t=$SECONDS
"${sign[@]}" --pkcs12 "$work/signer.p12" --password-file "$work/password" --signed-out "$work/signed" \
  >"$work/sign.log" 2>&1 || { cat "$work/sign.log" >&2; exit 1; }
echo "signing: scripts/sign took $((SECONDS - t)) s"
grep -rqs "right password\|PRIVATE KEY" "$signatures" "$work/sign.log" && fail "the key or its password reached the signatures or the log"
t=$SECONDS
"$root/scripts/package" --allow-dirty --build-dir "$build_root" --out "$shipped" >"$work/package.log" 2>&1 \
  --signatures "$signatures" || { cat "$work/package.log" >&2; exit 1; }
echo "signing: scripts/package with the signatures took $((SECONDS - t)) s"
cmp -s "$signatures/UNSIGNED-SHA256SUMS" "$shipped/UNSIGNED-SHA256SUMS" ||
  fail "the release does not list the sums of the unsigned files"

# --- each signed file: what scripts/sign signed, valid for the CA and only for
# it, and the unsigned file again once its signature is removed --------------------
signed_files=()
while read -r digest name; do
  zip=${name%%/*} program=${name#*/}
  file=$work/release/$name
  mkdir -p "$(dirname "$file")"
  if [ "$zip" != "$name" ]; then
    /usr/bin/python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' \
      "$shipped/$zip" "$program" >"$file"
  else
    cp "$shipped/$name" "$file"
  fi
  signed_files+=("$file")
  cmp -s "$file" "$work/signed/$name" && ok "$name: attached, the bytes scripts/sign signed" ||
    fail "$name: attached, not the bytes scripts/sign signed"
  osslsigncode verify -CAfile "$work/ca.pem" -in "$file" >"$work/verify.log" 2>&1 &&
    ok "$name: verifies against the CA" || { fail "$name: does not verify"; tail -5 "$work/verify.log" >&2; }
  osslsigncode verify -CAfile "$work/other-ca.pem" -in "$file" >/dev/null 2>&1 &&
    fail "$name: verifies against another CA" || ok "$name: does not verify against another CA"
  if [ "$zip" != "$name" ]; then
    osslsigncode remove-signature -in "$file" -out "$file.unsigned" >/dev/null
    [ "$(sha256sum <"$file.unsigned" | cut -d' ' -f1)" = "$digest" ] &&
      ok "$name: without its signature, the unsigned program again" ||
      fail "$name: removing its signature does not give the unsigned program"
  fi
done <"$signatures/UNSIGNED-SHA256SUMS"
((${#signed_files[@]} >= 3)) || fail "only ${#signed_files[@]} signed files in the release"

# osslsigncode attach-signature writes its output even when it fails: a verify
# of that output must fail for a signature that is not the file's.
voltamp=$work/release/$voltamp_zip/Voltamp.exe
mutefield=$work/release/$mutefield_zip/Mutefield.exe
osslsigncode remove-signature -in "$mutefield" -out "$work/mutefield-unsigned.exe" >/dev/null
/usr/bin/python3 -c 'import json, sys
description = json.load(open(sys.argv[1]))
description["version"] = "99.0.0"
json.dump(description, open(sys.argv[2], "w"))' "$shipped/release.json" "$work/other-version.json"
/usr/bin/python3 "$root/packaging/windows/make_msi.py" --description "$work/other-version.json" --name "$msi_name" \
  --from "$shipped" --output "$work/other-version.msi" \
  --replace "Voltamp.exe=$voltamp" --replace "Mutefield.exe=$mutefield"
cp "$voltamp" "$work/changed.exe"
printf '\x90' | dd of="$work/changed.exe" bs=1 seek=$((0x1000 + 17)) conv=notrunc status=none
while read -r what signature file; do
  osslsigncode attach-signature -sigin "$signature" -CAfile "$work/ca.pem" -in "$file" -out "$work/attached" \
    >/dev/null 2>&1 && fail "$what: attached" || true
  target=$work/attached
  [ "$what" = a-changed-file ] && target=$file
  osslsigncode verify -CAfile "$work/ca.pem" -in "$target" >/dev/null 2>&1 && fail "$what: verifies" ||
    ok "${what//-/ }: does not verify"
  rm -f "$work/attached"
done <<EOF
Voltamp's-signature-on-Mutefield $signatures/$voltamp_zip/Voltamp.exe.pem $work/mutefield-unsigned.exe
the-$version-installer's-signature-on-another-version's $signatures/$msi_name.pem $work/other-version.msi
a-changed-file - $work/changed.exe
EOF

# --- time-stamped: valid beyond the certificate, checked against the
# authority's root that --timestamp-root adds ---------------------------------------
t=$SECONDS
"${sign[@]}" --signatures "$work/timestamped/$version" --signed-out "$work/timestamped-signed" \
  --cert "$work/signer-chain.pem" --key "$work/signer.key" --timestamp "$tsa" --timestamp-root "$work/tsa-ca.pem" \
  >"$work/sign.log" 2>&1 || { cat "$work/sign.log" >&2; exit 1; }
echo "signing: scripts/sign with a time-stamp took $((SECONDS - t)) s"
for file in "$work/timestamped-signed/$msi_name" "$work/timestamped-signed/$voltamp_zip/Voltamp.exe"; do
  osslsigncode verify -CAfile "$work/ca.pem" -TSA-CAfile "$work/tsa-ca.pem" -in "$file" >"$work/verify.log" 2>&1 &&
    grep -q "Timestamp Server Signature verification: ok" "$work/verify.log" &&
    ok "$(basename "$file"): signed with a time-stamp that verifies" ||
    fail "$(basename "$file"): no time-stamp that verifies"
done

# --- scripts/package with signatures that do not fit: one line naming the
# file, the release as it was ----------------------------------------------------
cp -r "$signatures" "$work/swapped"
cp "$signatures/$voltamp_zip/Voltamp.exe.pem" \
  "$work/swapped/$mutefield_zip/Mutefield.exe.pem"
(cd "$shipped" && find . -type f -exec sha256sum {} + | LC_ALL=C sort) >"$work/before"
status=0
"$root/scripts/package" --allow-dirty --build-dir "$build_root" --out "$shipped" --signatures "$work/swapped" \
  >"$work/out" 2>&1 || status=$?
last=$(tail -1 "$work/out")
if [ "$status" -eq 0 ]; then
  fail "scripts/package attached Voltamp's signature onto Mutefield"
elif [[ "$last" != "package: $mutefield_zip/Mutefield.exe: "* ]]; then
  fail "scripts/package's last line does not name the file: $last"
elif ! diff -q "$work/before" <(cd "$shipped" && find . -type f -exec sha256sum {} + | LC_ALL=C sort) >/dev/null; then
  fail "the release was changed"
else
  ok "scripts/package refuses a signature of another program: $last"
fi

# --- the signed release described for winget and Scoop ---------------------------
url_base=https://downloads.example.invalid/voltamp-mutefield/$version
"$root/scripts/package" --allow-dirty --build-dir "$build_root" --out "$work/described" \
  --signatures "$signatures" --url-base "$url_base" >"$work/package.log" 2>&1 || { cat "$work/package.log" >&2; exit 1; }
check_manifests() { /usr/bin/python3 "$root/packaging/tests/manifests_check.py" "$1" "$url_base"; }
check_manifests "$work/described" && ok "the manifests describe the signed release" || fail "the manifests"
# The same check must catch a manifest that names another file's hash or code.
x64_zip_hash=$(sha256sum "$work/described/$voltamp_zip" | cut -c1-64)
x86_zip_hash=$(sha256sum "$work/described/$voltamp_x86_zip" | cut -c1-64)
while read -r what file from to; do
  cp -r "$work/described" "$work/tampered"
  sed -i "s/$from/$to/" "$work/tampered/manifests/$file"
  if out=$(check_manifests "$work/tampered"); then
    fail "${what//-/ }: the check did not notice"
  else
    ok "${what//-/ }: $(head -1 <<<"$out")"
  fi
  rm -rf "$work/tampered"
done <<CASES
a-Scoop-hash-of-another-file scoop/voltamp.json $x64_zip_hash $x86_zip_hash
another-product-code winget/VoltampMutefield.VoltampMutefield/VoltampMutefield.VoltampMutefield.installer.yaml ProductCode:.'{ ProductCode:\ '{0
CASES

echo "signing: $((SECONDS - start)) s in all"
finish signing
