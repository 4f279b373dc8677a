#!/bin/sh
# The benchmark's guest script: the SATA disk gets the rig's mounted FAT
# volume, then smartctl and zelvane read both drives, 10 runs each, in three
# rounds; then strace counts the system calls of one `zelvane info 0`.
# The other programs run.sh was given (other-1, other-2 …) run beside it in
# every round, and strace counts theirs too.
F=/guest/files
OTHERS=""
for o in 1 2 3 4 5 6 7 8 9; do [ -x $F/other-$o ] && OTHERS="$OTHERS $o"; done
printf 'o\nn\np\n1\n2048\n\nt\nc\nw\n' | fdisk /dev/sda >/dev/null 2>&1
blockdev --rereadpt /dev/sda
[ -x /lib/systemd/systemd-udevd ] && udevadm settle --timeout=10
mkdosfs -n ZELVANE /dev/sda1 >/dev/null
mkdir -p /mnt/d && mount -t vfat /dev/sda1 /mnt/d
cd /tmp
# Each program once before timing, so that both start from a warm page cache.
/usr/sbin/smartctl -a /dev/sda >/dev/null 2>&1
$F/zelvane info 0 >/dev/null 2>&1
for o in $OTHERS; do $F/other-$o info 0 >/dev/null 2>&1; done
for round in 1 2 3; do
  runs="smartctl-sda:/usr/sbin/smartctl -a /dev/sda;info-0:$F/zelvane info 0"
  for o in $OTHERS; do runs="$runs;other-$o-info-0:$F/other-$o info 0"; done
  runs="$runs;smartctl-nvme0:/usr/sbin/smartctl -a /dev/nvme0;info-1:$F/zelvane info 1"
  for o in $OTHERS; do runs="$runs;other-$o-info-1:$F/other-$o info 1"; done
  IFS=';'; set -- $runs; IFS=' '
  for run in "$@"; do
    name=${run%%:*}
    set -- ${run#*:}
    $F/timeit 10 "$@" | sed "s/^/time $round $name /"
  done
done
$F/strace -f -c -o /tmp/strace.txt $F/zelvane info 0 >/dev/null 2>&1
# The "total" line: % time, seconds, usecs/call, calls, [errors,] total.
echo "strace-total $(awk '$NF == "total" { print $4 }' /tmp/strace.txt)"
# Clock reads are system calls only where the guest's clock source has no
# fast path (QEMU's emulated HPET); they are counted apart.
echo "strace-clock $(awk '$NF == "clock_gettime" { print $4 }' /tmp/strace.txt)"
sed 's/^/strace: /' /tmp/strace.txt
for o in $OTHERS; do
  $F/strace -f -c -o /tmp/strace-$o.txt $F/other-$o info 0 >/dev/null 2>&1
  echo "other-strace $o $(awk '$NF == "total" { print $4 }' /tmp/strace-$o.txt)" \
    "$(awk '$NF == "clock_gettime" { print $4 }' /tmp/strace-$o.txt)"
done
# With run.sh's --profile: a process that does nothing (busybox true), the
# start alone (`smartctl -V`, `zelvane --help`: no machine, no drive), the trace log of one
# `zelvane info 1` (its time field shows where the run spends its time), and
# the gaps between its system calls.
if [ -e $F/profile ]; then
  $F/timeit 10 /bin/true | sed "s/^/time 1 true /"
  $F/timeit 10 /usr/sbin/smartctl -V | sed "s/^/time 1 smartctl-V /"
  $F/timeit 10 $F/zelvane --help | sed "s/^/time 1 help /"
  for o in $OTHERS; do $F/timeit 10 $F/other-$o --help | sed "s/^/time 1 other-$o-help /"; done
  rm -f $F/zelvane.log
  $F/zelvane info 1 >/dev/null 2>&1
  sed 's/^/profile-log: /' $F/zelvane.log
  $F/strace -f -r -T -o /tmp/strace-r.txt $F/zelvane info 1 >/dev/null 2>&1
  sed 's/^/profile: /' /tmp/strace-r.txt
fi
