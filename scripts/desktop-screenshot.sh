#!/usr/bin/env bash
# Makes docs/screenshots/desktop-printer-properties.png: the desktop's own printer settings
# (system-config-printer, under Xvfb and dbus-launch) for a queue on our driver, against a
# private cupsd on loopback whose ServerBin holds our filter and driver program, with the
# emulator as the printer. Run by hand after scripts/build.sh, as root (cupsd runs its jobs as
# lp); PS_DESKTOP_SCREENSHOT=1 scripts/install-deps.sh installs what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
bin=$source_dir/${PS_BUILD_DIR:-build}/bin
out=$source_dir/docs/screenshots/desktop-printer-properties.png
for tool in Xvfb dbus-launch system-config-printer xdotool import convert cupsd lpadmin lp; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || { echo "missing: $tool (PS_DESKTOP_SCREENSHOT=1 scripts/install-deps.sh)"; exit 1; }
done

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

"$bin/printer-emulator" --tcp 127.0.0.1:0 --menu resources/Scheme/TX-300_Settings.Dat --ink-level 64 \
  --total-pages 12345 >"$work/emulator.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q '^listening ' "$work/emulator.out" && break; sleep 0.1; done
printer=$(sed -n 's/^listening //p' "$work/emulator.out")

# ServerBin: the system's, with our command filter and driver program beside its own.
mkdir -p "$work"/{serverbin/filter,serverbin/driver,etc/ppd,etc/ssl,cache,spool/tmp,log,state,run}
for folder in /usr/lib/cups/*; do
  name=${folder##*/}
  case $name in
    filter | driver) for program in "$folder"/*; do ln -s "$program" "$work/serverbin/$name/"; done ;;
    *) ln -s "$folder" "$work/serverbin/$name" ;;
  esac
done
ln -s "$bin/printer-settings-command" "$work/serverbin/filter/printer-settings-command"
ln -s "$bin/printer-settings-driver" "$work/serverbin/driver/printer-settings"
chmod 755 "$work/serverbin" "$work/serverbin/filter" "$work/serverbin/driver"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/etc/cups-files.conf" <<CONF
User lp
Group lp
SystemGroup root
ServerRoot $work/etc
CacheDir $work/cache
StateDir $work/state
RequestRoot $work/spool
TempDir $work/spool/tmp
ServerBin $work/serverbin
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
ErrorLog $work/log/error_log
AccessLog $work/log/access_log
PageLog $work/log/page_log
FileDevice No
Printcap $work/run/printcap
Sandboxing Relaxed
CONF
cat >"$work/etc/cupsd.conf" <<CONF
LogLevel info
Listen 127.0.0.1:$port
Listen $work/run/cups.sock
Browsing No
DefaultShared No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow 127.0.0.1
  Allow @LOCAL
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
/usr/sbin/cupsd -f -c "$work/etc/cupsd.conf" -s "$work/etc/cups-files.conf" &
pids+=($!)
socket=$work/run/cups.sock
for _ in $(seq 100); do lpstat -h "$socket" -r 2>/dev/null | grep -q 'is running' && break; sleep 0.1; done

# The queue as a user makes it, and the ink level the panel's Refresh would fetch.
lpadmin -h "$socket" -p Desk -E -v "socket://$printer" -m printer-settings:Quillory/TX-300.ppd \
  -D "Passbook printer, branch desk" -L "Counter 2" 2>/dev/null
printf '#CUPS-COMMAND\nReportLevels\n' >"$work/levels"
lp -h "$socket" -d Desk -o document-format=application/vnd.cups-command "$work/levels" >/dev/null
for _ in $(seq 100); do [ -z "$(lpstat -h "$socket" -o Desk)" ] && break; sleep 0.1; done

display=:$((70 + RANDOM % 20))
Xvfb "$display" -screen 0 1000x720x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display CUPS_SERVER=127.0.0.1:$port
sleep 1
dbus-launch --exit-with-session system-config-printer >"$work/scp.log" 2>&1 &
pids+=($!)
main=$(xdotool search --sync --name 'Print Settings')
sleep 2
# The queue's icon, first in the list: a double click opens its properties.
xdotool mousemove --window "$main" 101 125 click --repeat 2 --delay 80 1
properties=$(xdotool search --sync --name 'Printer Properties')
sleep 2
import -window "$properties" "$work/settings.png"
xdotool mousemove --window "$properties" 65 135 click 1  # Ink/Toner Levels
sleep 2
import -window "$properties" "$work/levels.png"
convert "$work/settings.png" "$work/levels.png" +append +repage "$out"
echo "$out"
