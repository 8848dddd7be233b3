# Front door: `make run URL=https://example.org` builds and starts the viewer;
# `make test` builds and runs every test. Both install what the machine lacks.
BUILD      ?= build
BUILD_ASAN ?= build-asan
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
	ctest --test-dir $(BUILD) --output-on-failure
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DBUILD_GUI=OFF -DWARNINGS_AS_ERRORS=$(WERROR)
	cmake --build $(BUILD_ASAN)
	ctest --test-dir $(BUILD_ASAN) --output-on-failure

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) frontend/dist
