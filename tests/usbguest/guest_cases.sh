#!/bin/bash
# The USB guest's /init (usbguest_test.sh boots it): brings up the network to the emulators,
# imports their printers through vhci-hcd, runs each case against the real kernel, usblp,
# usbfs, libusb and CUPS, and writes one line per case to the second serial port:
#   CASE name PASS|FAIL: detail
# then powers the guest off. Printers: GUEST0001 and GUEST0002 (one emulator, cleanings of
# 6 s) at 10.0.2.100, UNPLUG0001 (value reads answered 2 s late) at 10.0.2.101.
export PATH=/opt/ps/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/root LANG=C.UTF-8
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mkdir -p /dev/shm && mount -t tmpfs shm /dev/shm  # the driver channel's shared memory
mount -t tmpfs run /run
mount -t tmpfs tmp /tmp
exec 3>/dev/ttyS1

report() { printf 'CASE %s %s: %s\n' "$1" "$2" "$3" | tee /dev/console >&3; }
pass() { report "$1" PASS "$2"; }
fail() { report "$1" FAIL "$2"; }
# check NAME DETAIL COMMAND...: PASS when the command succeeds.
check() {
  local name=$1 detail=$2
  shift 2
  if "$@"; then pass "$name" "$detail"; else fail "$name" "$detail"; fi
}
note() { echo "guest: $*" >/dev/console; }
finish() {
  echo "REPORT END" >&3
  sync
  echo o >/proc/sysrq-trigger
  sleep 30
}
trap finish EXIT

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1 i
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Every command of a case runs with a time limit: nothing here can hang the guest.
run() { timeout 60 "$@"; }

# --- Network to the emulators, the printers imported ---------------------------------------
modprobe virtio_pci && modprobe virtio_net
wait_for 50 test -e /sys/class/net/eth0
ip link set lo up
ip link set eth0 up
ip addr add 10.0.2.15/24 dev eth0
modprobe vhci-hcd && modprobe usblp
for target in "10.0.2.100 1-1" "10.0.2.100 1-2" "10.0.2.101 1-1"; do
  set -- $target
  run usbip attach -r "$1" -b "$2" || note "usbip attach $1 $2 failed"
done

# The sysfs folder of the device with that serial number.
device_of() {
  local d
  for d in /sys/bus/usb/devices/*; do
    [ -f "$d/serial" ] && [ "$(cat "$d/serial")" = "$1" ] && { echo "$d"; return 0; }
  done
  return 1
}
lp_of() { ls "$1:1.0/usbmisc" 2>/dev/null | head -n 1; }
bound_to_usblp() { [ "$(basename "$(readlink "$1:1.0/driver" 2>/dev/null)")" = usblp ]; }
wait_for 200 bash -c 'for s in GUEST0001 GUEST0002 UNPLUG0001; do
                         grep -qx $s /sys/bus/usb/devices/*/serial 2>/dev/null || exit 1
                       done'
wait_for 100 bash -c 'ls /dev/usb/lp0 /dev/usb/lp1 /dev/usb/lp2 >/dev/null 2>&1'
dev_a=$(device_of GUEST0001) dev_b=$(device_of GUEST0002) dev_u=$(device_of UNPLUG0001)
note "printers at ${dev_a:-?} ${dev_b:-?} ${dev_u:-?}"
lsusb -t >/dev/console 2>&1

# --- Enumeration as the kernel sees it -----------------------------------------------------
descriptors_ok() {
  local i=$1:1.0 types
  [ "$(cat "$i/bInterfaceClass")" = 07 ] && [ "$(cat "$i/bInterfaceSubClass")" = 01 ] &&
    [ "$(cat "$i/bInterfaceProtocol")" = 02 ] || return 1
  types=$(for e in "$i"/ep_*; do echo "$(cat "$e/type") $(cat "$e/direction")"; done | sort | tr '\n' ',')
  [ "$types" = "Bulk in,Bulk out," ]
}
if [ -n "$dev_a" ]; then
  i=$dev_a:1.0
  detail="$(cat "$dev_a/idVendor"):$(cat "$dev_a/idProduct") interface $(cat "$i/bInterfaceClass")"
  detail+="/$(cat "$i/bInterfaceSubClass")/$(cat "$i/bInterfaceProtocol"), endpoints"
  for e in "$i"/ep_*; do detail+=" $(cat "$e/type")-$(cat "$e/direction")"; done
  check enumeration.descriptors "$detail" descriptors_ok "$dev_a"
  lp_a=$(lp_of "$dev_a")
  check enumeration.usblp-bound "driver $(basename "$(readlink "$i/driver")"), /dev/usb/${lp_a:-none}" \
    bash -c "[ \"$(basename "$(readlink "$i/driver")")\" = usblp ] && [ -c /dev/usb/$lp_a ]"
  sysfs_id=$(cat "$i/ieee1284_id" 2>/dev/null)
  check enumeration.ieee1284-id "$sysfs_id" bash -c "[[ '$sysfs_id' == *MFG:Quillory\;* && '$sysfs_id' == *MDL:TX-300\;* ]]"
else
  for name in enumeration.descriptors enumeration.usblp-bound enumeration.ieee1284-id; do
    fail $name "the printer GUEST0001 did not enumerate"
  done
fi

# --- CUPS: its usb backend, queues made with its URIs --------------------------------------
backend=$(run /usr/lib/cups/backend/usb 2>/dev/console)
echo "$backend" >/dev/console
uri_a=$(echo "$backend" | awk '{print $2}' | grep 'serial=GUEST0001$')
uri_b=$(echo "$backend" | awk '{print $2}' | grep 'serial=GUEST0002$')
uri_u=$(echo "$backend" | awk '{print $2}' | grep 'serial=UNPLUG0001$')
check cups.backend-lists-uri "${uri_a:-no GUEST0001} ${uri_b:-no GUEST0002} ${uri_u:-no UNPLUG0001}" \
  test "$uri_a" = "usb://Quillory/TX-300?serial=GUEST0001" -a "$uri_b" = "usb://Quillory/TX-300?serial=GUEST0002" -a -n "$uri_u"

mkdir -p /run/cups /var/spool/cups/tmp /var/cache/cups /var/log/cups
cupsd
wait_for 100 bash -c 'lpstat -r 2>/dev/null | grep -q "is running"'
lpadmin -p TX300A -E -v "$uri_a" 2>/dev/null
lpadmin -p TX300B -E -v "$uri_b" 2>/dev/null
lpadmin -p UNPLUG -E -v "$uri_u" 2>/dev/null
export XDG_RUNTIME_DIR=/run/user/0
mkdir -p -m 0700 $XDG_RUNTIME_DIR
kept="$XDG_RUNTIME_DIR/Quillory Printer"

probe_devices=$(run usbguest-probe devices 2>/dev/console)
echo "$probe_devices" >/dev/console
port_a=$(echo "$probe_devices" | cut -f1 | grep 'serial=GUEST0001$')
list=$(run printer-settings-cli list 2>&1)
echo "$list" >/dev/console
list_port_a=$(echo "$list" | awk '$1 == "TX300A" {print $2, $3}')
check cups.port-name-matches-queue "queue URI $uri_a, our port ${port_a:-none}, list: ${list_port_a:-no TX300A}" \
  test "$port_a" = "USB:${uri_a#usb:}" -a "$list_port_a" = "$port_a yes"

# --- The program over libusb ---------------------------------------------------------------
# The program's own list of USB printers (doctor's "usb" lines): "ok PORT" each, by serial number.
usb_list() {
  run printer-settings-cli doctor 2>&1 | awk '$2 == "usb" {sub(/:$/, "", $3); print $1, $3}' |
    sed 's/ .*serial=/ /' | sort | tr '\n' ' '
}
listed=$(usb_list)  # judged with the list after the unplug

# The first use fetches the menu the version-1 printer carries (no menu file is installed here).
menu=$(run printer-settings-cli menu TX300A 2>&1)
echo "$menu" >/dev/console
check libusb.menu-download-v1 "$(echo "$menu" | grep -E '^(menu version|source|settings):' | tr -s ' ' | tr '\n' ';')" \
  bash -c "grep -q '^menu version: *1$' <<<\"\$0\" && grep -q '^source: *printer' <<<\"\$0\" && cmp -s '$kept/TX300A.DAT' /opt/ps/menu.Dat" "$menu"

# The VALUE column of "get" (columns are two or more blanks apart).
value_of() { run printer-settings-cli get "$1" "$2" 2>/dev/console | awk -F '  +' -v n="$2" '$1 == n {print $3}'; }
before=$(value_of TX300A HeadGap)
check libusb.item-read "HeadGap of TX300A: ${before:-unread}" test "$before" = 0

set_out=$(run printer-settings-cli set TX300A HeadGap=2 2>&1)
set_rc=$?
after=$(value_of TX300A HeadGap)
check libusb.set-read-back "exit $set_rc, $(echo "$set_out" | tail -n 1 | tr -s ' '); read again: $after" \
  bash -c "[ $set_rc = 0 ] && [[ \"\$0\" == *confirmed* ]] && [ '$after' = 2 ]" "$set_out"

page=$(run printer-settings-cli get TX300A 2>&1)
page_rc=$?
values=$(echo "$page" | tail -n +2 | wc -l)
check libusb.page-read "exit $page_rc, $values values" bash -c "[ $page_rc = 0 ] && [ $values -ge 20 ]"

rm -f "$kept/TX300A"
run printer-settings TX300A 101 >/dev/console 2>&1
mode_rc=$?
check libusb.run-mode-101 "exit $mode_rc, $(grep -c '= Current' "$kept/TX300A" 2>/dev/null) values, HeadGap: $(grep '^3 = ' "$kept/TX300A" 2>/dev/null)" \
  bash -c "[ $mode_rc = 0 ] && grep -q '^3 = Current :+2' '$kept/TX300A'"

clean=$(run usbguest-probe clean TX300A 2>&1)
echo "$clean" >/dev/console
busy=$(echo "$clean" | grep -c '^status 2A')
outcome=$(echo "$clean" | grep '^outcome')
waited=$(echo "$outcome" | awk '{print $(NF-1)}')
check libusb.cleaning-wait-status "$busy status reads said cleaning (2A); $outcome" \
  bash -c "[ $busy -ge 2 ] && [[ '$outcome' == 'outcome last 18 still-busy 0 '* ]] && [ ${waited:-0} -ge 5000 ] && [ ${waited:-0} -le 15000 ]"

# GET_DEVICE_ID through our session, as usblp got it at enumeration.
id_a=$(echo "$probe_devices" | awk -F '\t' '$1 ~ /serial=GUEST0001$/ {print $2}')
opened_a=$(echo "$probe_devices" | awk -F '\t' '$1 ~ /serial=GUEST0001$/ {print $3}')
check libusb.device-id "$id_a ($opened_a)" test -n "$id_a" -a "$id_a" = "$sysfs_id" -a "$opened_a" = opened

# --- usblp: detached while we talk, bound again after --------------------------------------
dmesg -c >/dev/null
run printer-settings-cli get UNPLUG HeadGap >/tmp/slow.out 2>&1 &
slow=$!
# A claimed interface is bound to usbfs; before, and after the program, to usblp.
if wait_for 100 bash -c "! $(declare -f bound_to_usblp); bound_to_usblp '$dev_u'"; then
  detached=yes
  # While the program holds the interface, usblp cannot have it back.
  if echo -n "$(basename "$dev_u"):1.0" >/sys/bus/usb/drivers/usblp/bind 2>/dev/null; then refused=no; else refused=yes; fi
else
  detached=no refused=unknown
fi
wait $slow
slow_rc=$?
check usblp.detached-while-talking "usblp unbound during the exchange: $detached; a bind meanwhile refused: $refused; the program: exit $slow_rc" \
  test "$detached $refused $slow_rc" = "yes yes 0"
warnings=$(dmesg | grep -i 'did not claim interface')
check usblp.interface-claimed "${warnings:-no usbfs warning of an interface used unclaimed}" test -z "$warnings"
wait_for 50 bound_to_usblp "$dev_u"
lp_u=$(lp_of "$dev_u")
check usblp.bound-again "driver $(basename "$(readlink "$dev_u:1.0/driver" 2>/dev/null)"), /dev/usb/${lp_u:-none}" \
  bash -c "[ -n '$lp_u' ] && [ -c /dev/usb/$lp_u ] && [ \"$(basename "$(readlink "$dev_u:1.0/driver" 2>/dev/null)")\" = usblp ]"

# --- Two printers of one model -------------------------------------------------------------
set_b=$(run printer-settings-cli set TX300B HeadGap=-3 2>&1)
a_now=$(value_of TX300A HeadGap) b_now=$(value_of TX300B HeadGap)
check two-printers.told-apart "$(echo "$list" | awk '$1 ~ /^TX300/ {printf "%s %s; ", $1, $2}')after setting TX300B to -3: TX300A $a_now, TX300B $b_now" \
  bash -c "[[ \"\$0\" == *confirmed* ]] && [ '$a_now' = 2 ] && [ '$b_now' = -3 ]" "$set_b"

# --- Unplugged in the middle of an exchange ------------------------------------------------
usbip_port=$(usbip port 2>/dev/null | awk '/^Port/ {p=$2} /10.0.2.101/ {print p}' | tr -d ':' | head -n 1)
started=$(date +%s%N)
timeout 45 printer-settings-cli set UNPLUG HeadGap=3 --log /tmp/unplug.log >/tmp/unplug.out 2>&1 &
unplugged=$!
wait_for 100 bash -c "! $(declare -f bound_to_usblp); bound_to_usblp '$dev_u'"
sleep 1  # the program now waits for a reply that comes 2 s late
run usbip detach -p "${usbip_port:-0}" >/dev/console 2>&1
wait $unplugged
unplug_rc=$?
took=$(( ($(date +%s%N) - started) / 1000000 ))
message=$(tr '\n' ' ' </tmp/unplug.out)
# The program fails the command (exit 5, nothing confirmed); its exchange log names the cause.
gone=$(grep -o 'is no longer connected' /tmp/unplug.log | head -n 1)
check unplug.clear-message "exit $unplug_rc: $message; exchange log: ${gone:-no word of the unplugged printer}" \
  bash -c "[ $unplug_rc = 5 ] && ! grep -q confirmed /tmp/unplug.out && grep -qE 'no reply|did not take' /tmp/unplug.out && [ -n '$gone' ]"
check unplug.no-hang "the program ended $took ms after it started" test "$unplug_rc" != 124 -a "$took" -lt 30000
a_now=$(value_of TX300A HeadGap) b_now=$(value_of TX300B HeadGap)
check unplug.nothing-to-wrong-device "TX300A $a_now, TX300B $b_now (3 was meant for the unplugged printer)" \
  test "$a_now $b_now" = "2 -3"

after=$(usb_list)
check libusb.list "USB printers: $listed; after UNPLUG0001 was unplugged: $after" \
  test "$listed/$after" = "ok GUEST0001 ok GUEST0002 ok UNPLUG0001 /ok GUEST0001 ok GUEST0002 "

# --- A user without access to the device ---------------------------------------------------
mkdir -p -m 0700 /tmp/guest-run && chown guest /tmp/guest-run
as_guest() { run setpriv --reuid=guest --regid=guest --init-groups env HOME=/home/guest XDG_RUNTIME_DIR=/tmp/guest-run "$@"; }
doctor=$(as_guest printer-settings-cli doctor TX300A 2>&1)
echo "$doctor" >/dev/console
denied=$(as_guest printer-settings-cli get TX300A HeadGap 2>&1)
denied_rc=$?
echo "$denied" >/dev/console
# doctor names the missing permission for the queue's printer, with the fix; a command fails.
check no-access.own-message "doctor: $(echo "$doctor" | grep -m 1 'No permission.*GUEST0001' | cut -c1-110)...; get: exit $denied_rc" \
  bash -c "grep -q 'No permission to open the USB printer USB://Quillory/TX-300?serial=GUEST0001' <<<\"\$0\" && grep -q 'udev rule' <<<\"\$0\" && [ $denied_rc = 5 ]" "$doctor"
