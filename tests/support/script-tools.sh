# Sourced by the shell tests that run tools of the field.
# need_tools HINT TOOL...: a test whose tool is missing is skipped (exit 77),
# or fails where ROMWRIGHT_REQUIRE_TOOLS=1 says every tool must be there;
# HINT says what to install.
need_tools() {
  local hint=$1 tool
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$tool not found ($hint)"
      [ "${ROMWRIGHT_REQUIRE_TOOLS:-}" = 1 ] && exit 1
      exit 77
    fi
  done
}
# A scratch folder in $work, removed when the script ends.
make_work() {
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
}
