# Read by ctest before it runs any test: every test, and the program it starts, reads the
# interface in Japanese, whatever the locale of the machine running them, since the texts
# they expect are the source texts. A run of the English interface sets its own locale on top
# (a test's ENVIRONMENT, or the environment a journey starts the program with).
# The language comes from LANGUAGE, which gettext's rules put first unless the locale is C;
# the locale is C.UTF-8, which every Debian system has (a ja_JP locale that is not generated
# would leave programs in ASCII).
set(ENV{LANGUAGE} ja)
set(ENV{LC_ALL} C.UTF-8)
unset(ENV{LC_MESSAGES})
unset(ENV{LANG})
