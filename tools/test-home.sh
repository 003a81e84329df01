# Sourced by the test scripts: with_test_home HOME_FOLDER COMMAND... runs a test program with a
# HOME (and XDG folders) of its own, as ctest gives every test program, so no test reads or
# writes the user's files.
with_test_home() {
    local home="$1"; shift
    mkdir -p "$home"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" QV_TEST_HOME="$home" "$@"
}
