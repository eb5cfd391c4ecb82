#!/usr/bin/env bash
# Makes a demo console program folder for OrvantoConfig: a K7 Arena installation with a
# placeholder console program, its configuration file, surface file and DSP boot script.
#   tools/democonsole/make.sh DIR
#   build/src/config/OrvantoConfig --folder DIR K7.EXE
# The placeholder program only notes in DIR/console.log that it was started, and with what.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
dir=$1
mkdir -p "$dir"

cat > "$dir/K7.EXE" <<'PROGRAM'
#!/bin/sh
# Stands in for the console program.
echo "$(date '+%Y-%m-%d %H:%M:%S') console program started with: $*" >> "$(dirname "$0")/console.log"
PROGRAM
chmod +x "$dir/K7.EXE"

printf '%s\r\n' \
  '; K7 Arena console settings' \
  '[K7]' \
  'ConsolesUsed=19' \
  'ConsoleRole=0' \
  'NoHardwareConsole=0' \
  'SHARCDMA=5' \
  'SHARCIRQ=10' \
  'TimecodeIRQ=11' \
  'nInputChannels=128' \
  'nInputSurfaces=2' \
  'GPIport=4' \
  'nGPIs=16' \
  'RelayPort=0' \
  'FaderRelayUp=10' \
  'FaderRelayDown=6' \
  'TrackArmMax=48' \
  'FXenabled=1' \
  'MatrixSlave=0' \
  'OutputSlave=0' \
  'GPIscript=GPI.txt' \
  'SocketFile48=FOH.skt' \
  'NetMaster=1' \
  'RemotePort=2026' \
  'HalfMADI=0' \
  'SystemAccess=demo' \
  '' \
  '[Display]' \
  'Brightness=80' > "$dir/K7.INI"

printf '%s\r\n' \
  '[DeruRurodud]' \
  'TopMasterTouchScreen=255' \
  'BaudRate=38400' \
  'EnabledMask=31' > "$dir/Surface.ini"

printf '%s\r\n' \
  '; K7 Arena DSP boot script' \
  '0 r 0x00000000' \
  '0 d 0x00000100 master.bin' \
  '0 p 1 110' \
  '0 d 0x00000200 slave.bin' \
  '0 p 1 110' \
  '' \
  '0 d 0x00000304 fx.bin' \
  '0 p 1 110' \
  '0 d 0x00000611 dmadi_oc.bit' \
  '0 p 1 110' \
  '0 d 0x00000612 dmadi.bin' \
  '0 p 1 110' \
  '0 w 2 0x00001600' \
  '0 w 2 0x00002013' \
  '0 w 2 0x00000708' \
  '0 w 2 0x00000001' \
  '' \
  '0 x' > "$dir/BOOT.K7"

printf '%s\r\n' '; GPI script' 'GPI 1 = CUE NEXT' > "$dir/GPI.txt"
printf '%s\r\n' '; FOH sockets' 'IN 1 = 1' > "$dir/FOH.skt"
echo "Demo console folder ready: $dir"
