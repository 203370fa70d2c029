# Shell functions that start and stop a PostgreSQL server of Vesk's own.
# Sourced by tools/run and tools/test. The server never runs as root: when
# the caller is root it runs as the 'postgres' system user.

PGBIN="$(pg_config --bindir 2>/dev/null || true)"
[ -x "$PGBIN/initdb" ] || PGBIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"

pg_as_owner() {  # runs a server program as the data folder's owner
  if [ "$(id -u)" -eq 0 ]; then (cd / && runuser -u postgres -- "$@"); else "$@"; fi
}

pg_free_port() {
  local p
  for p in $(shuf -i 20000-60000 -n 100); do
    # any socket on the port counts: a client's closed connection waiting
    # there (TIME-WAIT) stops the server from binding it too
    ss -Htan "sport = :$p" 2>/dev/null | grep -q . || { echo "$p"; return 0; }
  done
  return 1
}

# pg_init DIR USER AUTH [PWFILE]: creates a cluster in DIR/data
pg_init() {
  local dir=$1 user=$2 auth=$3 pwfile=${4:-}
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
  local extra=()
  [ -n "$pwfile" ] && extra=(--pwfile="$pwfile")
  pg_as_owner "$PGBIN/initdb" -D "$dir/data" -U "$user" --auth="$auth" -E UTF8 --locale=C.UTF-8 \
      --no-sync "${extra[@]}" >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; return 1; }
}

# pg_start DIR PORT [extra server options...]
pg_start() {
  local dir=$1 port=$2; shift 2
  pg_as_owner "$PGBIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-p $port -k $dir -c listen_addresses=127.0.0.1 $*" start >/dev/null \
    || { cat "$dir/server.log" >&2; return 1; }
}

pg_stop() {
  local dir=$1
  [ -f "$dir/data/postmaster.pid" ] || return 0
  pg_as_owner "$PGBIN/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null 2>&1 || true
}

# pg_make_certs DIR: a CA, a server certificate for localhost and a client
# certificate for the role 'certuser' whose key is enciphered with the
# password in DIR/client.pass.
pg_make_certs() {
  local d=$1
  mkdir -p "$d"
  (
    cd "$d"
    openssl req -new -x509 -days 30 -nodes -subj "/CN=Vesk test CA" -keyout ca.key -out rootca.crt 2>/dev/null
    openssl req -new -nodes -subj "/CN=localhost" -keyout server.key -out server.csr 2>/dev/null
    printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >server.ext
    openssl x509 -req -days 30 -in server.csr -CA rootca.crt -CAkey ca.key -CAcreateserial \
        -extfile server.ext -out server.crt 2>/dev/null
    openssl rand -hex 12 >client.pass
    openssl req -new -nodes -subj "/CN=certuser" -keyout client-plain.key -out client.csr 2>/dev/null
    openssl x509 -req -days 30 -in client.csr -CA rootca.crt -CAkey ca.key -CAcreateserial -out client.crt 2>/dev/null
    openssl pkcs8 -topk8 -v2 aes-256-cbc -in client-plain.key -out client.key -passout file:client.pass
    rm -f client-plain.key ./*.csr ./*.ext
    chmod 600 ./*.key
  )
}
