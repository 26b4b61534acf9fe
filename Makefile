# make run  - set up, build and start the program on its built-in virtual modem
# make test - set up, build and run every test
# make test-asan - every test again in a second build with AddressSanitizer and UndefinedBehaviorSanitizer
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS  ?= $(shell nproc)
# Any finding ends the test that made it, so it fails. The instrumentation makes GCC warn of
# uninitialised members inside the standard library's regex code, wrongly.
SANITIZE := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -Wno-maybe-uninitialized

.PHONY: all deps configure build run test configure-asan test-asan clean

all: build

deps:
	@./tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@cd $(BUILD)/bin && ./nKDM

test: build
	@cd $(BUILD) && ctest --output-on-failure --timeout 300 -j $(JOBS)

configure-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_FLAGS="$(SANITIZE)" -DCMAKE_CXX_FLAGS="$(SANITIZE)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE)" -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE)" >/dev/null

test-asan: configure-asan
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure --timeout 300 -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
