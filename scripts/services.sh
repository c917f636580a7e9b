# Sourced by build.sh: the services that tests and the recorder need on a
# machine without a desktop.  Each start_* records what it started so that
# stop_services ends only that.

STARTED_PIDS=()
STARTED_DIRS=()
# The servers end with the shell that started them, even when it is killed
# before stop_services: an X server or a sound server left behind keeps
# feeding its sine and taking the machine's time.
TIED=""
if setpriv --pdeathsig TERM true 2>/dev/null; then TIED="setpriv --pdeathsig TERM"; fi

start_display() {
  if [ -n "${DISPLAY:-}" ]; then return 0; fi
  local n=99 attempt i pid
  # A display can be taken without a file in /tmp (another server's abstract
  # socket, say, from outside a chroot): a server that dies at once moves us on.
  for attempt in 1 2 3 4 5 6 7 8; do
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    # -noreset: a server that resets when its last client leaves refuses the
    # next one for a moment, and tests connect and leave all the time.
    $TIED Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -noreset +extension RANDR >/tmp/brivanta-xvfb-$n.log 2>&1 &
    pid=$!
    for i in $(seq 1 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -e "/tmp/.X11-unix/X$n" ]; then
      STARTED_PIDS+=("$pid")
      export DISPLAY=":$n"
      return 0
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    n=$((n + 1))
  done
  echo "Xvfb did not start (see /tmp/brivanta-xvfb-*.log)" >&2
  return 1
}

# A PulseAudio server of our own when none answers: a sine-wave source as the
# microphone (the default), a second one that gives silence ("Silent
# microphone", chosen by name) and a null sink as the speakers (its monitor is
# the system sound).
# The sine is played into a sink of its own at low latency and remapped into a
# source: the server's own sine modules render up to 2 seconds at a time, which
# a microphone never does.
start_pulse() {
  local dir
  dir="$(mktemp -d /tmp/brivanta-pulse.XXXXXX)"
  STARTED_DIRS+=("$dir")
  # Never let a client spawn a server behind our back.
  echo "autospawn = no" >"$dir/client.conf"
  export PULSE_CLIENTCONFIG="$dir/client.conf"
  if pactl info >/dev/null 2>&1; then return 0; fi
  local FEED_NICE=""
  if nice -n -10 true 2>/dev/null; then FEED_NICE="nice -n -10"; fi
  cat >"$dir/default.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native
load-module module-null-sink sink_name=speakers sink_properties=device.description=Speakers
load-module module-null-sink sink_name=mic_feed rate=32000 channels=1 sink_properties=device.description=Microphone-feed
load-module module-remap-source master=mic_feed.monitor source_name=microphone source_properties='device.description="Sine microphone"'
load-module module-null-sink sink_name=silent_feed rate=32000 channels=1 sink_properties=device.description=Silence-feed
load-module module-remap-source master=silent_feed.monitor source_name=silent_microphone source_properties='device.description="Silent microphone"'
set-default-sink speakers
set-default-source microphone
PA
  mkdir -p "$dir/runtime" "$dir/state"
  PULSE_RUNTIME_PATH="$dir/runtime" PULSE_STATE_PATH="$dir/state" HOME="$dir" \
    $FEED_NICE $TIED pulseaudio --daemonize=no --exit-idle-time=-1 --system=false --disallow-exit \
      --use-pid-file=false --log-target=file:"$dir/pulse.log" -n -F "$dir/default.pa" &
  STARTED_PIDS+=($!)
  export PULSE_SERVER="unix:$dir/native"
  export PULSE_RUNTIME_PATH="$dir/runtime"
  local i
  for i in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  if ! pactl info >/dev/null 2>&1; then
    echo "PulseAudio did not start (see $dir/pulse.log)" >&2
    return 1
  fi
  # A 440 Hz sine at half of full scale; ffmpeg ends with pacat (broken pipe).
  # The feeds run ahead of the tests in the scheduler where that is allowed: a
  # feed starved by a busy machine is heard as silence.
  $FEED_NICE $TIED pacat --playback --latency-msec=10 -d mic_feed --rate=32000 --channels=1 --format=s16le \
    < <($FEED_NICE $TIED ffmpeg -loglevel error -f lavfi -i sine=frequency=440:sample_rate=32000 -af volume=4 \
          -f s16le -ac 1 - 2>>"$dir/feed.log") 2>>"$dir/feed.log" &
  STARTED_PIDS+=($!)
  # Silence into the speakers keeps that sink at low latency, as a sound card
  # runs; an idle null sink hands its monitor 2 seconds at a time.  The same
  # for the silent microphone's feed.
  local sink
  for sink in speakers silent_feed; do
    $FEED_NICE $TIED pacat --playback --latency-msec=10 -d "$sink" --rate=32000 --channels=1 --format=s16le \
      </dev/zero 2>>"$dir/feed.log" &
    STARTED_PIDS+=($!)
  done
  # Tests start only once every feed plays: before that the microphone is an
  # idle monitor that hands out nothing for seconds.
  for i in $(seq 1 100); do
    [ "$(pactl list short sink-inputs 2>/dev/null | wc -l)" -ge 3 ] && break
    sleep 0.1
  done
  # A new null sink hands its monitor out in bursts for its first seconds:
  # wait until the microphone delivers in real time (32000 bytes in 0.5 s).
  for i in $(seq 1 20); do
    [ "$(timeout 0.5 parec -d microphone --latency-msec=10 --rate=32000 --channels=1 --format=s16le 2>/dev/null | wc -c)" -ge 16000 ] && break
  done
}

stop_services() {
  local pid
  for pid in "${STARTED_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  STARTED_PIDS=()
  local dir
  for dir in "${STARTED_DIRS[@]}"; do
    rm -rf "$dir"
  done
  STARTED_DIRS=()
}
