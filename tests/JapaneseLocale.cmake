# Read by ctest before it runs any test: every test, and the program it starts, reads the
# interface in Japanese, whatever the locale of the machine running them, since the texts
# they expect are the source texts. A run of the English interface sets its own locale on top
# (a test's ENVIRONMENT, or the environment a journey starts the program with).
# No glibc locale needs to be generated for this: the program reads the names alone.
set(ENV{LANGUAGE} ja)
set(ENV{LC_ALL} ja_JP.UTF-8)
unset(ENV{LC_MESSAGES})
unset(ENV{LANG})
