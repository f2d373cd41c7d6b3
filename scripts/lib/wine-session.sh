# shellcheck shell=bash
# A private Wine session for tests and screenshots: its own prefix in a temp
# directory, its own Xvfb display (x-session.sh) and wineserver, so runs never
# touch the user's prefix or screen and can run side by side. Source this
# file, then:
#
#   wine_session_start [--dpi N]   # exports WINEPREFIX, DISPLAY, LC_ALL, WINE
#   ...
#   wine_session_stop
#
# Every step is bounded; a step that overruns fails the start and cleans up.

# shellcheck source=x-session.sh
source "$(dirname "${BASH_SOURCE[0]}")/x-session.sh"

# A runner (scripts/lib/on-runner) sets both to its own Wine; CTest's Wine
# (scripts/lib/wine64) follows them.
export WINE_SESSION_WINE=${WINE_SESSION_WINE:-/usr/lib/wine/wine64}
export WINE_SESSION_SERVER=${WINE_SESSION_SERVER:-/usr/lib/wine/wineserver}

_wine_session_fail() {
  echo "wine-session: $*" >&2
  wine_session_stop
  return 1
}

wine_session_start() {
  local dpi=96
  while [ $# -gt 0 ]; do
    case "$1" in
      --dpi) dpi=$2; shift 2 ;;
      *) echo "wine-session: unknown option $1" >&2; return 2 ;;
    esac
  done
  local tool
  for tool in timeout "$WINE_SESSION_WINE" "$WINE_SESSION_SERVER"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "wine-session: $tool not found (run scripts/setup)" >&2; return 1; }
  done

  x_session_start --screen 1280x1024x24 || return 1
  # The session's scratch folder holds the prefix and the logs; it goes with
  # the display.
  WINE_SESSION_DIR=$X_SESSION_DIR
  export WINE_SESSION_DIR

  export WINEPREFIX="$WINE_SESSION_DIR/prefix"
  export WINEARCH=win64
  export WINEDEBUG=${WINEDEBUG:--all}
  # Code page 1251 and the decimal comma come from the locale.
  export LC_ALL=ru_RU.UTF-8
  # No Mono or Gecko download prompts while the prefix is made.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINE="$WINE_SESSION_WINE"

  mkdir -p "$WINEPREFIX"
  # Before the prefix is made, so that making it also builds Wine's font
  # cache and the first program started does not pay for that.
  wine_prefix_add_fonts "$WINEPREFIX" || { _wine_session_fail "could not give the prefix Wine's fonts"; return 1; }
  "$WINE_SESSION_SERVER" -p || { _wine_session_fail "wineserver did not start"; return 1; }
  timeout 120 "$WINE_SESSION_WINE" wineboot --init >"$WINE_SESSION_DIR/wineboot.log" 2>&1 \
    || { _wine_session_fail "wineboot failed or overran (see $WINE_SESSION_DIR/wineboot.log)"; return 1; }

  # Without a window manager Wine waits about two seconds whenever a top-level
  # window is hidden, unless it manages the frames itself; then the outer
  # rectangle is exactly the one a program asks for.
  local reg="$WINE_SESSION_DIR/session.reg"
  local dpi_hex
  dpi_hex=$(printf '%08x' "$dpi")
  cat >"$reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]
"Managed"="N"
"Decorated"="N"

[HKEY_CURRENT_USER\\Control Panel\\Desktop]
"LogPixels"=dword:$dpi_hex

[HKEY_CURRENT_CONFIG\\Software\\Fonts]
"LogPixels"=dword:$dpi_hex
REG
  timeout 60 "$WINE_SESSION_WINE" regedit /S "$reg" >>"$WINE_SESSION_DIR/wineboot.log" 2>&1 \
    || { _wine_session_fail "regedit failed"; return 1; }
  return 0
}

# wine_prefix_add_fonts PREFIX: Wine draws its caption buttons with the
# Marlett font and stands in for "MS Sans Serif" with its own bitmap faces
# (code page 1251 included). Debian ships them in fonts-wine, but this Wine
# does not look there; it does look in the prefix's Fonts folder, where they
# are linked unless a font of that name is there already. Without them the
# caption buttons show letters and a wider face cuts the form's texts.
wine_prefix_add_fonts() {
  local fonts=/usr/share/wine/fonts target="$1/drive_c/windows/Fonts" font
  [ -f "$fonts/marlett.ttf" ] || { echo "wine-session: Wine's fonts are missing from $fonts (run scripts/setup)" >&2; return 1; }
  mkdir -p "$target" || return 1
  for font in "$fonts"/*; do
    [ -e "$target/$(basename "$font")" ] || ln -s "$font" "$target/" || return 1
  done
}

wine_session_stop() {
  if [ -n "${WINEPREFIX:-}" ] && [ -n "${WINE_SESSION_DIR:-}" ] && [ -d "$WINEPREFIX" ]; then
    timeout 20 "$WINE_SESSION_SERVER" -k >/dev/null 2>&1 || true
  fi
  x_session_stop
  unset WINE_SESSION_DIR WINEPREFIX
  return 0
}
