# The two commands a newcomer needs:
#   make run    install what is missing, build, start the tool
#   make test   install what is missing, build and run every test
#               (Clang with ASan+UBSan and the fuzz targets, Clang with
#               TSan on the threaded code, the Windows build under Wine,
#               the Python module, then GCC)
# And for Windows users, and those who can install nothing:
#   make windows  cross-build with mingw-w64 and pack build/windows/vesk-win64.zip
#   make web      build/web/vesk.html, the command in one page (emscripten)
# CI=true (as CI sets it) turns compiler warnings into errors, and makes a
# missing public data folder (VESK_DATA_DIR, by default ../shared/data) an
# error instead of skipped tests.

SHELL := bash
WERROR := $(if $(filter true 1 yes,$(CI)),ON,OFF)

.PHONY: all deps build run test test-asan test-tsan test-windows test-web test-dev python test-python windows web bench clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset dev -DVESK_WERROR=$(WERROR)
	cmake --build --preset dev

run: build
	build/dev/ui/vesk

test-asan: deps
	cmake --preset asan -DVESK_WERROR=$(WERROR)
	cmake --build --preset asan
	ctest --preset asan

# ThreadSanitizer on the tests of the threaded parser and writer.
test-tsan: deps
	cmake --preset tsan -DVESK_WERROR=$(WERROR)
	cmake --build --preset tsan
	ctest --preset tsan

# The page, which the Windows zip carries too.
web: deps
	cmake --preset web -DVESK_WERROR=$(WERROR)
	cmake --build --preset web
	@echo "Made build/web/vesk.html"

# The page in headless Chromium, against the Linux command.
test-web: web build
	ctest --preset web

windows: deps web
	cmake --preset windows -DVESK_WERROR=$(WERROR)
	cmake --build --preset windows
	@echo "Packed build/windows/vesk-win64.zip"

test-windows: windows
	ctest --preset windows

# The Python module, built in place (python/vesk/_vesk*.so): then
# PYTHONPATH=python imports it from the checkout. pip installs it too
# (README: Python).
python: deps
	cmake --preset dev -DVESK_WERROR=$(WERROR)
	cmake --build --preset dev --target vesk_python

# Its tests (pytest with Debian's /usr/bin/python3), against the command.
test-python: build
	ctest --preset dev -L python

test-dev: build
	ctest --preset dev -LE python

# GCC last, so the run ends with ctest's summary of the main build.
test: test-asan test-tsan test-windows test-web test-python test-dev

bench: build web
	build/dev/bench/vesk_engine_bench
	build/dev/bench/vesk_maths_bench
	build/dev/bench/vesk_classes_bench
	build/dev/bench/vesk_files_bench
	build/dev/bench/vesk_formats_bench
	build/dev/bench/vesk_signals_bench
	build/dev/bench/vesk_qrs_bench
	build/dev/bench/vesk_spectrum_bench
	build/dev/bench/vesk_plot_bench
	taskset -c 0 build/dev/bench/vesk_hrv_bench
	/usr/bin/python3 bench/compare_python.py --exe build/dev/cli/vesk-resample
	/usr/bin/python3 bench/batch_bench.py --exe build/dev/cli/vesk-resample
	/usr/bin/python3 bench/summary_bench.py --exe build/dev/cli/vesk-resample
	/usr/bin/python3 bench/holter_bench.py --exe build/dev/cli/vesk-resample
	/usr/bin/python3 bench/studies_bench.py --exe build/dev/cli/vesk-resample
	/usr/bin/python3 bench/summary_stream_bench.py --exe build/dev/cli/vesk-resample
	/usr/bin/python3 bench/page_bench.py --page build/web/vesk.html
	PYTHONPATH=python /usr/bin/python3 bench/python_bench.py

clean:
	rm -rf build
	rm -f python/vesk/_vesk*.so
