#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the database tests, on 127.0.0.1 only.
#   pg_fixture.sh start DIR   initdb into DIR, start on a free port, write DIR/port
#   pg_fixture.sh stop DIR    stop it and remove the data
# The superuser "tavix" logs in without a password (trust); the role "tavix_locked"
# needs its password (scram-sha-256), so the tests can see a login refused.
set -euo pipefail

action=${1:?start or stop}
dir=${2:?directory}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "pg_fixture: PostgreSQL server binaries not found" >&2; exit 1; }

# initdb refuses root: run the server as the postgres system user then. That user may not
# reach the build tree (a home folder of mode 700), so the data go to /tmp in that case.
as=()
if [ "$(id -u)" -eq 0 ]; then as=(runuser -u postgres --); fi

data_dir() {
  if [ -f "$dir/datadir" ]; then cat "$dir/datadir"; else echo "$dir/data"; fi
}

case "$action" in
start)
  "$0" stop "$dir" >/dev/null 2>&1 || true
  mkdir -p "$dir"
  data="$dir/data"
  if ((${#as[@]})); then
    if ! runuser -u postgres -- test -x "$dir"; then
      data=$(mktemp -d /tmp/tavix-pg.XXXXXX)/data
      echo "$data" >"$dir/datadir"
    fi
    mkdir -p "$data"
    chown postgres "$(dirname "$data")" "$data"
  fi
  "${as[@]}" "$bin/initdb" -D "$data" -U tavix -A trust -E UTF8 --locale=C >"$dir/initdb.log" 2>&1
  cat >>"$data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
unix_socket_directories = ''
fsync = off
password_encryption = 'scram-sha-256'
CONF
  cat >"$data/pg_hba.conf" <<HBA
host all tavix_locked 127.0.0.1/32 scram-sha-256
host all tavix 127.0.0.1/32 trust
HBA
  for attempt in $(seq 1 20); do
    port=$((20000 + (RANDOM % 20000)))
    if "${as[@]}" "$bin/pg_ctl" -D "$data" -o "-p $port" -l "$data/server.log" -w -t 30 start >/dev/null 2>&1; then
      echo "$port" >"$dir/port"
      "$bin/psql" -h 127.0.0.1 -p "$port" -U tavix -d postgres -q -v ON_ERROR_STOP=1 \
        -c "CREATE ROLE tavix_locked LOGIN PASSWORD 'correct horse'" >/dev/null
      echo "pg_fixture: server on 127.0.0.1:$port"
      exit 0
    fi
  done
  echo "pg_fixture: the server did not start" >&2
  cat "$data/server.log" >&2 || true
  exit 1
  ;;
stop)
  data=$(data_dir)
  if [ -d "$data" ]; then
    "${as[@]}" "$bin/pg_ctl" -D "$data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$data"
    if [ -f "$dir/datadir" ]; then rmdir "$(dirname "$data")" 2>/dev/null || true; fi
  fi
  rm -f "$dir/port" "$dir/datadir"
  ;;
*)
  echo "pg_fixture: unknown action $action" >&2
  exit 2
  ;;
esac
