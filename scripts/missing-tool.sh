# Sourced by test scripts. MissingTool MESSAGE: a tool the test needs is not there. In CI
# (CI=true) that fails the run, since scripts/install-deps installs every such tool and a skip
# would hide lost coverage; elsewhere the test is skipped (exit 77, ctest's skip) with one line.
MissingTool() {
  if [ "${CI:-}" = true ]; then
    echo "FAIL: missing in CI: $*"
    exit 1
  fi
  echo "SKIP: $*"
  exit 77
}
