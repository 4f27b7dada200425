# Two commands do everything:
#   make run    builds the program (nothing but a C++ compiler and CMake needed) and runs it
#   make test   installs what the tests need when missing, builds everything and runs the tests
# and two more for the other CPUs (HACKING.md, "Other CPUs and the software Extended"):
#   make test-soft    the same suite on x86-64 with the software Extended in place of the x87 unit
#   make test-cross   the suite built for aarch64, s390x, ppc64el and mips64el and run under qemu,
#                     riscv64's program, the Power digest of each against this machine's, and the
#                     differential check of transcripts against this machine's program
# and for Windows (README, "Windows"):
#   make windows       velmoras.exe and velmoras-draw.exe cross-built with mingw-w64, and their zip
#   make test-windows  the Windows unit tests, transcripts, Power digest and console checked under wine
BUILD ?= build
SOFT_BUILD ?= build-soft
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

PREFIX ?= /usr/local

.PHONY: run program test long sanitize fuzz valgrind clean install package test-soft soft-program test-cross
.PHONY: windows test-windows

program:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) --target installed_programs -j $(JOBS)  # velmoras, and velmoras-draw where Boost is

run: program
	./$(BUILD)/velmoras

# Run as root (sudo make install) in a tree that is someone else's, a target gives the build folder
# back to the tree's owner, so that nothing in it is left that the user cannot write.
GIVE_BACK_BUILD = if [ "$$(id -u)" = 0 ] && [ "$$(stat -c %u .)" != 0 ]; then \
                    chown -R --reference=. $(BUILD); fi

# Installs the programs (stripped), their manual pages, the README, the licence and the examples
# under PREFIX (sudo make install for the default /usr/local); make install PREFIX=$$HOME/.local for
# a user's own. make uninstall with the same PREFIX takes them away.
install:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) --target installed_programs -j $(JOBS)
	cmake --install $(BUILD) --prefix $(PREFIX) --strip
	@$(GIVE_BACK_BUILD)

.PHONY: uninstall
uninstall:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) --target installed_programs -j $(JOBS)
	packaging/uninstall.sh $(BUILD) $(PREFIX)
	@$(GIVE_BACK_BUILD)

# The Debian package $(BUILD)/velmoras_<version>_<arch>.deb, built as Debian builds packages:
# linked with the shared libraries, hardened by dpkg-buildflags, in a build folder of its own
# ($(BUILD)/deb).
package:
	packaging/build-deb.sh $(BUILD)/deb $(BUILD) $(JOBS)
	@$(GIVE_BACK_BUILD)

test:
	tools/install-test-deps.sh
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DVELMORAS_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --label-exclude long --output-on-failure -j $(JOBS)

test-soft:
	tools/install-test-deps.sh
	cmake -S . -B $(SOFT_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DVELMORAS_WERROR=ON \
	  -DVELMORAS_SOFT_EXTENDED=ON
	cmake --build $(SOFT_BUILD) -j $(JOBS)
	ctest --test-dir $(SOFT_BUILD) --label-exclude long --output-on-failure -j $(JOBS)

soft-program:
	cmake -S . -B $(SOFT_BUILD) -DCMAKE_BUILD_TYPE=Release -DVELMORAS_SOFT_EXTENDED=ON
	cmake --build $(SOFT_BUILD) --target velmoras -j $(JOBS)

# CPUS="aarch64 s390x" runs a part: any of aarch64 s390x ppc64el mips64el riscv64 (all by default).
# PROGRAM_ONLY="ppc64el mips64el": those CPUs without their suite (the program, the digest, the
# differential check).
CPUS ?= aarch64 s390x ppc64el mips64el riscv64
PROGRAM_ONLY ?=
test-cross: program soft-program
	cmake --build $(BUILD) --target power_digest -j $(JOBS)
	cmake --build $(SOFT_BUILD) --target power_digest -j $(JOBS)
	JOBS=$(JOBS) PROGRAM_ONLY="$(PROGRAM_ONLY)" tools/test-cross.sh $(BUILD) $(SOFT_BUILD) $(CPUS)

# Windows (README, "Windows"): velmoras.exe and velmoras-draw.exe cross-built with mingw-w64 into
# $(WINDOWS_BUILD)/ with their zip; test-windows adds the unit tests for Windows and checks everything
# under wine against this machine's program.
WINDOWS_BUILD ?= build-windows
windows:
	tools/install-windows-deps.sh
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/x86_64-w64-mingw32.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DVELMORAS_WERROR=ON
	cmake --build $(WINDOWS_BUILD) --target velmoras velmoras-draw -j $(JOBS)
	tools/package-windows.sh $(WINDOWS_BUILD) $$(sed -n 's/^project(velmoras VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

test-windows: windows
	tools/install-test-deps.sh
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DVELMORAS_WERROR=ON
	cmake --build $(BUILD) --target velmoras transcript_test power_digest -j $(JOBS)
	cmake -S . -B $(WINDOWS_BUILD) -DBUILD_TESTING=ON
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	JOBS=$(JOBS) tools/test-windows.sh $(CURDIR)/$(BUILD)/velmoras $(WINDOWS_BUILD)

# The exhaustive checks (minutes to hours of CPU, threaded).
long: test
	ctest --test-dir $(BUILD) --label-regex long --output-on-failure

# The whole default suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	tools/install-test-deps.sh
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

# Stress checks: each fuzz target for FUZZ_SECONDS (clang, build-fuzz/), and the end-to-end runs of
# the real program under valgrind (a dynamically linked build in build-valgrind/).
FUZZ_SECONDS ?= 60
fuzz:
	tools/install-fuzz-deps.sh
	tools/fuzz.sh $(FUZZ_SECONDS)

valgrind:
	tools/install-fuzz-deps.sh
	tools/valgrind-transcripts.sh

# Benchmarks, not tests: whole runs side by side with plain C programs, then the in-process ones
# (bench/run.sh; Release build in build-bench/).
.PHONY: bench
bench:
	bench/run.sh

# The program in a web page (README, "In a browser"): make web builds the site into $(WEB)/site and
# the stream build $(WEB)/velmoras.mjs (node); make serve serves the site on 127.0.0.1:$(PORT);
# make test-web runs the transcript checks under node and the page in Debian's chromium.
WEB ?= build-web
PORT ?= 8080
.PHONY: web serve test-web
web:
	tools/install-web-deps.sh
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB)/cmake -DCMAKE_BUILD_TYPE=Release \
	  -DVELMORAS_WEB_OUTPUT=$(abspath $(WEB))
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB)/cmake --target velmoras-stream velmoras-page \
	  power_digest -j $(JOBS)
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB)/cmake-async -DCMAKE_BUILD_TYPE=Release \
	  -DVELMORAS_WEB_OUTPUT=$(abspath $(WEB)) -DVELMORAS_WEB_ASYNCIFY=ON -DVELMORAS_WEB_EXCEPTIONS=-fexceptions
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB)/cmake-async --target velmoras-page-async -j $(JOBS)
	web/site.sh $(WEB)

serve: web
	node web/serve.mjs $(WEB)/site $(PORT)

test-web: web
	tools/install-test-deps.sh
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DVELMORAS_WERROR=ON
	cmake --build $(BUILD) --target velmoras transcript_test power_digest -j $(JOBS)
	web/test.sh $(WEB) $(BUILD)

clean:
	rm -rf $(BUILD) $(SOFT_BUILD) build-sanitize build-cross $(WEB) $(WINDOWS_BUILD)
