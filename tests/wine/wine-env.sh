# Sourced: the Wine settings of the Windows tests. The prefix belongs to the
# build folder (INSTALLER_WINE_PREFIX, set by the build's tests); no
# window, no debug channels, no Mono or Gecko installer asked for.
: "${INSTALLER_WINE_PREFIX:?the Windows tests name their Wine prefix in INSTALLER_WINE_PREFIX}"
export WINEPREFIX=$INSTALLER_WINE_PREFIX
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The library tests open no window.
unset DISPLAY
# Wine takes the Windows code page from the Unix locale: the tests speak of
# names in the system code page, and run in one (1252, the one a UTF-8
# locale gives), whatever locale the caller has or lacks. C.UTF-8 is built
# into the C library, so even a machine with no locale installed has it.
export LC_ALL=C.UTF-8
