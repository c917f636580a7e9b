# Sourced by build.sh: the services that tests and the recorder need on a
# machine without a desktop.  Each start_* records what it started so that
# stop_services ends only that.

STARTED_PIDS=()

start_display() {
  if [ -n "${DISPLAY:-}" ]; then return 0; fi
  local n=99
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp +extension RANDR >/tmp/brivanta-xvfb-$n.log 2>&1 &
  STARTED_PIDS+=($!)
  local i
  for i in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
  done
  if [ ! -e "/tmp/.X11-unix/X$n" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$n"
}

# A PulseAudio server of our own when none answers: a sine-wave source as the
# microphone and a null sink as the speakers (its monitor is the system sound).
start_pulse() {
  local dir
  dir="$(mktemp -d /tmp/brivanta-pulse.XXXXXX)"
  # Never let a client spawn a server behind our back.
  echo "autospawn = no" >"$dir/client.conf"
  export PULSE_CLIENTCONFIG="$dir/client.conf"
  if pactl info >/dev/null 2>&1; then return 0; fi
  cat >"$dir/default.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native
load-module module-null-sink sink_name=speakers sink_properties=device.description=Speakers
load-module module-sine-source source_name=microphone rate=32000 frequency=440
set-default-sink speakers
set-default-source microphone
PA
  mkdir -p "$dir/runtime" "$dir/state"
  PULSE_RUNTIME_PATH="$dir/runtime" PULSE_STATE_PATH="$dir/state" HOME="$dir" \
    pulseaudio --daemonize=no --exit-idle-time=-1 --system=false --disallow-exit \
      --use-pid-file=false --log-target=file:"$dir/pulse.log" -n -F "$dir/default.pa" &
  STARTED_PIDS+=($!)
  export PULSE_SERVER="unix:$dir/native"
  export PULSE_RUNTIME_PATH="$dir/runtime"
  local i
  for i in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "PulseAudio did not start (see $dir/pulse.log)" >&2
  return 1
}

stop_services() {
  local pid
  for pid in "${STARTED_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  STARTED_PIDS=()
}
