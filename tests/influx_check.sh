#!/usr/bin/env bash
# Records in InfluxDB line protocol, into a real InfluxDB: one started here on
# loopback ports of its own with a scratch data folder. Three runs from the
# simulated device, on a device path with a space and a comma and with a tag
# holding a space, written through InfluxDB's HTTP write endpoint and queried
# back: every reading, the mean, the spread, the tags and three distinct
# timestamps as the program wrote them.
#   influx_check.sh VANTREL SIMDEVICE
set -euo pipefail
program="$1"; simdevice="$2"
source "$(dirname "$0")/../scripts/lib.sh"
begin_check influx_check
if ! command -v influxd >/dev/null; then
    echo "influx_check: skipped: InfluxDB is not installed here (scripts/install-deps.sh installs Debian's influxdb)"
    exit 77
fi

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
http_port="$(free_port)"
rpc_port="$(free_port)"
cat >"$scratch/influxdb.conf" <<CONF
reporting-enabled = false
bind-address = "127.0.0.1:$rpc_port"
[meta]
  dir = "$scratch/influxdb/meta"
[data]
  dir = "$scratch/influxdb/data"
  wal-dir = "$scratch/influxdb/wal"
  query-log-enabled = false
[http]
  bind-address = "127.0.0.1:$http_port"
  log-enabled = false
[logging]
  level = "warn"
  suppress-logo = true
CONF
influxd -config "$scratch/influxdb.conf" >"$scratch/influxd.log" 2>&1 &
pids+=($!)
url="http://127.0.0.1:$http_port"
up() { curl -sf "$url/ping" >/dev/null; }
wait_for 60 up || fail "InfluxDB did not start: $(tail -n5 "$scratch/influxd.log")"
curl -sf -XPOST "$url/query" --data-urlencode 'q=CREATE DATABASE vantrel' >/dev/null \
    || fail "InfluxDB did not make the database"

device="$scratch/dev ice,1"
start_simdevice "$simdevice" "$device" --log --pattern noise:11 --line-time >"$scratch/device.log"
pids+=("$sim_pid")
VANTREL_COM4="$device" "$program" --measure --runs 3 --format influx --tag "bench=A 1" \
    >"$scratch/lines" 2>"$scratch/err" || fail "the program ended with status $?: $(cat "$scratch/err")"
[ "$(wc -l <"$scratch/lines")" -eq 3 ] || fail "three runs wrote $(wc -l <"$scratch/lines") lines"
written="$(curl -s -o "$scratch/write" -w '%{http_code}' -XPOST "$url/write?db=vantrel&precision=ns" \
    --data-binary @"$scratch/lines")"
[ "$written" = 204 ] || fail "InfluxDB refused the lines ($written): $(cat "$scratch/write")"
curl -sf -G "$url/query" --data-urlencode db=vantrel --data-urlencode epoch=ns \
    --data-urlencode 'q=SELECT * FROM vantrel' >"$scratch/result.json" || fail "the query failed"

python3 - "$scratch/result.json" "$scratch/device.log" "$scratch/lines" "$device" <<'PY' \
    || fail "InfluxDB holds other than the device sent"
import json, socket, struct, sys

result, device_log, lines, device = sys.argv[1:]
series = json.load(open(result))["results"][0]["series"]
assert len(series) == 1, series
columns, rows = series[0]["columns"], series[0]["values"]
points = [dict(zip(columns, row)) for row in rows]
assert len(points) == 3, points

answers = [int(line.split()[1]) for line in open(device_log) if line.startswith("answer ")]
volts = lambda r: float("%.3f" % (r * 5.083 / 255))
written = [int(line.split()[-1]) for line in open(lines)]
assert len(set(written)) == 3, written
for run, point in enumerate(points):
    table = answers[32 * run:32 * run + 24]
    mean = struct.unpack("f", struct.pack("f", sum(table) / 24))[0]
    expected = {"reading%d" % (k + 1): volts(r) for k, r in enumerate(table)}
    expected.update(mean=float("%.3f" % (mean * 5.083 / 255)), min=volts(min(table)),
                    max=volts(max(table)))
    for field, value in expected.items():
        assert point[field] == value, (run, field, point[field], value)
    assert point["time"] == written[run], (run, point["time"], written[run])
    tags = {"bench": "A 1", "device": device, "port": "COM4", "host": socket.gethostname()}
    for tag, value in tags.items():
        assert point[tag] == value, (run, tag, point[tag], value)
    assert point["sd"] > 0
PY
echo "influx_check: three runs, with their tags, readings, means and times, read back from InfluxDB"
