# Sourced by the scripts that fetch Debian's source packages (apt-get source).
# ensure_deb_src: adds a deb-src entry beside the system's deb entry once, so
# that apt-get source finds the packages; nothing when apt has source indexes.
ensure_deb_src() {
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -qx Sources && return 0
  echo "adding a deb-src entry for Debian's source packages" >&2
  sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
    | $sudo tee /etc/apt/sources.list.d/co2tool-deb-src.sources >/dev/null
  $sudo apt-get update -qq
}
