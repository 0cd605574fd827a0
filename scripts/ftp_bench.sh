#!/usr/bin/env bash
# The FTP server as users meet it, against vsftpd on 127.0.0.1 in the same run: a
# headless console (the real kestrel program, `serve forever`) with its FTP server
# through the default user-space network, and vsftpd on another port.
#   - lftp mirror of many small files, up (mirror -R) and down, to and from mass:
#   - curl RETR and STOR of one large file on mass: (100 MiB; --big adds 1 GiB)
#   - the console's CPU use while it serves and no client is connected
# Prints seconds, MB/s and the ratios. A measurement, never pass or fail.
#   scripts/ftp_bench.sh [--kestrel PATH] [--files N] [--big] [--wait-script]
# (--wait-script keeps the console up with long virtual waits instead of serve, for a
# kestrel from before the serve command.)
set -euo pipefail
cd "$(dirname "$0")/.."

kestrel=build/release/kestrel
files=2000
big=0
keep_up="serve forever"
while [ $# -gt 0 ]; do
  case "$1" in
    --kestrel) kestrel=$2; shift 2 ;;
    --files) files=$2; shift 2 ;;
    --big) big=1; shift ;;
    --wait-script) keep_up=$(printf 'wait 100000000\n%.0s' $(seq 40000)); shift ;;
    *) echo "usage: $0 [--kestrel PATH] [--files N] [--big] [--wait-script]" >&2; exit 2 ;;
  esac
done
kestrel=$(readlink -f "$kestrel")
for tool in lftp curl vsftpd python3; do
  command -v "$tool" >/dev/null || { echo "ftp_bench: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-ftp-bench-XXXXXX")
console_pid=
vsftpd_pid=
cleanup() {
  local pid
  for pid in $console_pid $vsftpd_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A run of free ports on 127.0.0.1: the console's control port and 8 passive ports,
# then vsftpd's control port and its passive ports.
base=$(python3 - <<'EOF'
import random, socket
def free(p):
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", p)); return True
    except OSError:
        return False
    finally:
        s.close()
for _ in range(200):
    b = random.randrange(20000, 60000)
    if all(free(p) for p in range(b, b + 20)):
        print(b); break
EOF
)
console_port=$base
vsftpd_port=$((base + 10))

# The console: network services on the Cross key, serving until stopped.
mkdir -p "$work/console/mass/APPS"
printf 'CNF_version = 3\nLK_Cross_E1 = MISC/PS2Net\n' >"$work/console/mass/APPS/KESTREL.CNF"
printf 'network = slirp\nftp_port = %d\nftp_passive_ports = %d-%d\nhdd_image =\n' \
  "$console_port" $((base + 1)) $((base + 8)) >"$work/console/console.ini"
printf 'wait 500\ntap Cross\nwait 500\n%s\n' "$keep_up" >"$work/serve.txt"
(cd "$work" && exec "$kestrel" --console console --boot mass:/APPS/KESTREL.ELF --headless \
  --script serve.txt >"$work/console.log" 2>&1) &
console_pid=$!

# vsftpd, anonymous with uploads, its root beside the console's USB folder.
mkdir -p "$work/vsftpd/up" /var/run/vsftpd/empty
chmod 0777 "$work/vsftpd/up"
cat >"$work/vsftpd.conf" <<EOF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$vsftpd_port
background=NO
anonymous_enable=YES
no_anon_password=YES
anon_root=$work/vsftpd
write_enable=YES
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_other_write_enable=YES
anon_umask=022
local_enable=NO
seccomp_sandbox=NO
pasv_min_port=$((base + 11))
pasv_max_port=$((base + 19))
secure_chroot_dir=/var/run/vsftpd/empty
xferlog_enable=NO
EOF
vsftpd "$work/vsftpd.conf" &
vsftpd_pid=$!

for _ in $(seq 100); do
  curl -s --max-time 2 -o /dev/null "ftp://127.0.0.1:$console_port/" && break
  sleep 0.2
done
curl -sS --max-time 5 -o /dev/null "ftp://127.0.0.1:$console_port/mass/0/" ||
  { echo "ftp_bench: the console does not serve FTP"; cat "$work/console.log"; exit 1; }

seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || { echo "ftp_bench: failed: $*" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }

# Small files: sizes from 100 bytes to about 20 KB, as saves and settings are.
python3 - "$work/small" "$files" <<'EOF'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
random.seed(1)
for i in range(count):
    folder = os.path.join(root, "d%02d" % (i % 20))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%05d.bin" % i), "wb") as f:
        f.write(os.urandom(random.randrange(100, 20000)))
EOF
lftp_mirror() {  # PORT REMOTE-FOLDER UP|DOWN
  local opts="set net:max-retries 1; set net:timeout 30; set cmd:fail-exit yes"
  if [ "$3" = up ]; then
    lftp -e "$opts; mirror -R --no-perms $work/small $2; quit" -p "$1" 127.0.0.1
  else
    rm -rf "$work/down"
    lftp -e "$opts; mirror --no-perms $2 $work/down; quit" -p "$1" 127.0.0.1
  fi
}
echo "FTP on 127.0.0.1: kestrel (headless, user-space network) against vsftpd, same run"
up_k=$(seconds lftp_mirror "$console_port" /mass/0/small up)
up_v=$(seconds lftp_mirror "$vsftpd_port" /up/small up)
down_k=$(seconds lftp_mirror "$console_port" /mass/0/small down)
diff -r "$work/small" "$work/down" >/dev/null || { echo "ftp_bench: download differs"; exit 1; }
down_v=$(seconds lftp_mirror "$vsftpd_port" /up/small down)
printf '  lftp mirror -R of %d small files   kestrel %7.2f s   vsftpd %6.2f s   ratio %s\n' \
  "$files" "$up_k" "$up_v" "$(ratio "$up_k" "$up_v")"
printf '  lftp mirror of %d small files      kestrel %7.2f s   vsftpd %6.2f s   ratio %s\n' \
  "$files" "$down_k" "$down_v" "$(ratio "$down_k" "$down_v")"

bulk() {  # MiB
  local bytes=$(($1 * 1024 * 1024)) k_retr k_stor v_retr v_stor
  truncate -s 0 "$work/big.bin"
  head -c "$bytes" /dev/urandom >"$work/big.bin"
  cp "$work/big.bin" "$work/console/mass/BIG.BIN"
  cp "$work/big.bin" "$work/vsftpd/BIG.BIN"
  k_retr=$(seconds curl -sS --max-time 600 -o /dev/null "ftp://127.0.0.1:$console_port/mass/0/BIG.BIN")
  v_retr=$(seconds curl -sS --max-time 600 -o /dev/null "ftp://127.0.0.1:$vsftpd_port/BIG.BIN")
  k_stor=$(seconds curl -sS --max-time 600 -T "$work/big.bin" "ftp://127.0.0.1:$console_port/mass/0/UP.BIN")
  v_stor=$(seconds curl -sS --max-time 600 -T "$work/big.bin" "ftp://127.0.0.1:$vsftpd_port/up/UP.BIN")
  cmp -s "$work/big.bin" "$work/console/mass/UP.BIN" || { echo "ftp_bench: upload differs"; exit 1; }
  mbs() { printf '%.0f' "$(echo "$bytes / 1000000 / $1" | bc -l)"; }
  printf '  curl RETR %4d MiB from mass:       kestrel %5s MB/s   vsftpd %5s MB/s   ratio %s\n' \
    "$1" "$(mbs "$k_retr")" "$(mbs "$v_retr")" "$(ratio "$v_retr" "$k_retr")"
  printf '  curl STOR %4d MiB to mass:         kestrel %5s MB/s   vsftpd %5s MB/s   ratio %s\n' \
    "$1" "$(mbs "$k_stor")" "$(mbs "$v_stor")" "$(ratio "$v_stor" "$k_stor")"
  rm -f "$work/big.bin" "$work/console/mass/BIG.BIN" "$work/console/mass/UP.BIN" \
    "$work/vsftpd/BIG.BIN" "$work/vsftpd/up/UP.BIN"
}
bulk 100
[ "$big" = 1 ] && bulk 1024

# Idle: the console's processor time over 10 s with nothing connected.
ticks() { awk '{print $14 + $15}' "/proc/$console_pid/stat"; }
sleep 2
before=$(ticks)
sleep 10
after=$(ticks)
printf '  idle while serving                  kestrel %5.1f %% of a core\n' \
  "$(echo "($after - $before) * 100 / $(getconf CLK_TCK) / 10" | bc -l)"
