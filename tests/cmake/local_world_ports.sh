#!/bin/sh
# A build against the local world talks to the world's ports however the first
# port is given: -DVESKO_LOCAL_WORLD_FIRST_PORT before or after
# -C cmake/local-world.cmake; a port that is not one fails the configure.
# usage: local_world_ports.sh <cmake> <source folder>
cmake=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
quick="-DVESKO_BUILD_TESTS=OFF -DVESKO_BUILD_SHELL=OFF"

cached() {  # cached <build folder> <name>
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

check_build() {  # check_build <name> <build folder> <first port>
  files="http://127.0.0.1:$(($3 + 2))"
  for pair in "VESKO_SITE_WWW_BASE http://127.0.0.1:$3" \
              "VESKO_SITE_BARE_BASE http://127.0.0.1:$(($3 + 1))" \
              "VESKO_VERSION_METADATA_BASE $files" \
              "VESKO_ASSET_OBJECT_STORE_BASE $files/objects" \
              "VESKO_JAVA_VENDOR_API_BASE $files/java-vendor" \
              "VESKO_FABRIC_META_BASE $files/fabric-meta" \
              "VESKO_FABRIC_MAVEN_BASE $files/fabric-maven/" \
              "VESKO_FORGE_MAVEN_BASE $files/forge-maven" \
              "VESKO_MODRINTH_API_BASE $files/modrinth" \
              "VESKO_PUBLISHER_API_ROOT $files/" \
              "VESKO_PUBLISHER_SESSION_ROOT $files/"; do
    name=${pair%% *}
    want=${pair#* }
    got=$(cached "$2" "$name")
    if [ "$got" != "$want" ]; then
      echo "FAIL $1: $name is \"$got\", not \"$want\""; failed=1; return
    fi
  done
  echo "ok   $1"
}

# shellcheck disable=SC2086
"$cmake" -DVESKO_LOCAL_WORLD_FIRST_PORT=27310 -C "$source/cmake/local-world.cmake" -S "$source" \
  -B "$work/before" $quick >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
check_build "port given before -C" "$work/before" 27310
# shellcheck disable=SC2086
"$cmake" -C "$source/cmake/local-world.cmake" -S "$source" -B "$work/after" $quick \
  -DVESKO_LOCAL_WORLD_FIRST_PORT=27320 >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
check_build "port given after -C" "$work/after" 27320
# shellcheck disable=SC2086
"$cmake" -S "$source" -B "$work/after" -DVESKO_LOCAL_WORLD_FIRST_PORT=27330 >"$work/log" 2>&1 ||
  { cat "$work/log"; exit 1; }
check_build "port changed in a configured folder" "$work/after" 27330

for bad in 65534 x27100 0; do
  if "$cmake" -S "$source" -B "$work/after" -DVESKO_LOCAL_WORLD_FIRST_PORT=$bad >"$work/log" 2>&1; then
    echo "FAIL port \"$bad\" configured"; failed=1
  elif grep -q "VESKO_LOCAL_WORLD_FIRST_PORT must be a port from 1 to 65533" "$work/log"; then
    echo "ok   port \"$bad\" refused"
  else
    echo "FAIL port \"$bad\" refused without saying why"; cat "$work/log"; failed=1
  fi
done
exit $failed
