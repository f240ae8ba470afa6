#!/usr/bin/env bash
# A throw-away MariaDB server for the database tests, on 127.0.0.1 only.
#   mariadb_fixture.sh start DIR   install a data folder, start on a free port, write DIR/port
#   mariadb_fixture.sh stop DIR    stop it and remove the data
# The account "tavix" logs in from 127.0.0.1 without a password and may do everything;
# "tavix_locked" needs its password, so the tests can see a login refused. The server reads
# no option file, listens on loopback only and keeps its socket inside its own data folder.
set -euo pipefail

action=${1:?start or stop}
dir=${2:?directory}
server=$(command -v mariadbd || echo /usr/sbin/mariadbd)
[ -x "$server" ] || { echo "mariadb_fixture: mariadbd not found" >&2; exit 1; }
command -v mariadb-install-db >/dev/null || { echo "mariadb_fixture: mariadb-install-db not found" >&2; exit 1; }

# As root the server runs as the mysql system user. That user may not reach the build tree
# (a home folder of mode 700), so the data go to /tmp in that case.
as=()
if [ "$(id -u)" -eq 0 ]; then as=(runuser -u mysql --); fi

data_dir() {
  if [ -f "$dir/datadir" ]; then cat "$dir/datadir"; else echo "$dir/data"; fi
}

stop_server() {
  local data=$1
  [ -f "$data/mariadbd.pid" ] || return 0
  local pid
  pid=$(cat "$data/mariadbd.pid")
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

case "$action" in
start)
  "$0" stop "$dir" >/dev/null 2>&1 || true
  mkdir -p "$dir"
  data="$dir/data"
  # The socket path must stay short (108 bytes).
  if ((${#as[@]})) && ! runuser -u mysql -- test -x "$dir" || [ ${#data} -gt 80 ]; then
    data=$(mktemp -d /tmp/tavix-maria.XXXXXX)/data
    echo "$data" >"$dir/datadir"
  fi
  # Temporary tables of its own, apart from other servers' that share /tmp.
  mkdir -p "$data" "$data.tmp"
  if ((${#as[@]})); then chown mysql "$(dirname "$data")" "$data" "$data.tmp"; fi
  user=()
  if ((${#as[@]})); then user=(--user=mysql); fi
  mariadb-install-db --no-defaults "${user[@]}" --datadir="$data" --tmpdir="$data.tmp" --skip-test-db \
    --skip-name-resolve --auth-root-authentication-method=normal >"$dir/install.log" 2>&1 || {
    echo "mariadb_fixture: mariadb-install-db failed" >&2
    cat "$dir/install.log" >&2
    exit 1
  }
  cat >"$data/init.sql" <<SQL
CREATE USER IF NOT EXISTS 'tavix'@'127.0.0.1';
GRANT ALL PRIVILEGES ON *.* TO 'tavix'@'127.0.0.1' WITH GRANT OPTION;
CREATE USER IF NOT EXISTS 'tavix_locked'@'127.0.0.1' IDENTIFIED BY 'correct horse';
GRANT ALL PRIVILEGES ON *.* TO 'tavix_locked'@'127.0.0.1';
SQL
  if ((${#as[@]})); then chown mysql "$data/init.sql"; fi
  for attempt in $(seq 1 20); do
    port=$((20000 + (RANDOM % 20000)))
    rm -f "$data/server.log"
    setsid "$server" --no-defaults "${user[@]}" --datadir="$data" --tmpdir="$data.tmp" --port="$port" \
      --bind-address=127.0.0.1 --skip-networking=0 --socket="$data/mariadbd.sock" \
      --pid-file="$data/mariadbd.pid" --log-error="$data/server.log" --skip-name-resolve \
      --init-file="$data/init.sql" --skip-log-bin --character-set-server=utf8mb4 \
      --collation-server=utf8mb4_bin --innodb-buffer-pool-size=64M --innodb-log-file-size=16M \
      --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 --innodb-file-per-table=0 --sync-frm=0 \
      --max-connections=200 </dev/null >/dev/null 2>&1 &
    # Up to 90 s: a loaded machine (a parallel build beside the tests) starts it slowly.
    for _ in $(seq 1 900); do
      if [ -S "$data/mariadbd.sock" ] && grep -q "ready for connections" "$data/server.log" 2>/dev/null; then
        echo "$port" >"$dir/port"
        echo "mariadb_fixture: server on 127.0.0.1:$port"
        exit 0
      fi
      kill -0 $! 2>/dev/null || break
      sleep 0.1
    done
    stop_server "$data"
    wait $! 2>/dev/null || true
  done
  echo "mariadb_fixture: the server did not start" >&2
  cat "$data/server.log" >&2 || true
  exit 1
  ;;
stop)
  data=$(data_dir)
  if [ -d "$data" ]; then
    stop_server "$data"
    rm -rf "$data" "$data.tmp"
    if [ -f "$dir/datadir" ]; then rmdir "$(dirname "$data")" 2>/dev/null || true; fi
  fi
  rm -f "$dir/port" "$dir/datadir"
  ;;
*)
  echo "mariadb_fixture: unknown action $action" >&2
  exit 2
  ;;
esac
