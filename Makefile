# The two commands of the README.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: run test deps configure build clean

run: build
	@QT_QPA_PLATFORM=$${QT_QPA_PLATFORM:-} bash scripts/run-sample "$(BUILD)"

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j$(JOBS)

clean:
	rm -rf $(BUILD)
