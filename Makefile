# Front door: `make run URL=https://example.org` builds and starts the viewer;
# `make test` builds and runs every test. Both install what the machine lacks.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_TSAN ?= build-tsan
BUILD_FUZZ ?= build-fuzz
BUILD_CLANG ?= build-clang
FUZZ_SECONDS ?= 60
# CTest entries run side by side; each end-to-end module starts its own display.
TEST_JOBS  ?= $(shell nproc)
URL        ?=
WERROR     := $(if $(CI),ON,OFF)

.PHONY: deps build run test clean

deps:
	scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS=$(WERROR)
	cmake --build $(BUILD)

run: build
	$(BUILD)/brimsel-viewer $(if $(URL),"$(URL)")

test: build
	ctest --test-dir $(BUILD) -j$(TEST_JOBS) --output-on-failure
	# clang checks the locking of the host and the GTK backend (the fuzz build has no GTK backend); it builds nothing else.
	cmake -S . -B $(BUILD_CLANG) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=OFF -DCMAKE_CXX_FLAGS=-Werror=thread-safety -DWARNINGS_AS_ERRORS=$(WERROR)
	cmake --build $(BUILD_CLANG) --target shell_gtk host
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DBUILD_GUI=ON -DWARNINGS_AS_ERRORS=$(WERROR)
	cmake --build $(BUILD_ASAN)
	ctest --test-dir $(BUILD_ASAN) -E '^page_' -j$(TEST_JOBS) --output-on-failure
	cmake -S . -B $(BUILD_TSAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=thread -DBUILD_GUI=OFF -DWARNINGS_AS_ERRORS=$(WERROR)
	cmake --build $(BUILD_TSAN)
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir $(BUILD_TSAN) -j$(TEST_JOBS) --output-on-failure
	cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DFUZZ=ON -DFUZZ_SECONDS=$(FUZZ_SECONDS) -DBUILD_GUI=OFF -DWARNINGS_AS_ERRORS=$(WERROR)
	cmake --build $(BUILD_FUZZ) --target fuzzers
	ctest --test-dir $(BUILD_FUZZ) -R '^fuzz\.' -j3 --no-tests=error --output-on-failure

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_TSAN) $(BUILD_FUZZ) $(BUILD_CLANG) frontend/dist
