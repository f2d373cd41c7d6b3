# The one Python of the build, its packaging and its tests: Debian's, whose
# modules scripts/setup installs (python3-yaml, python3-pyatspi), never one
# that comes first on a user's PATH.
find_program(PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
# What the end-to-end tests of both programs and of the installer share
# (testing/e2e/e2e_harness.py), for their PYTHONPATH.
set(E2E_PYTHONPATH ${PROJECT_SOURCE_DIR}/testing/e2e)
