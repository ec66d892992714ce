# Compiler flags of the reader fuzz targets and the objects of every portable
# source file under src/ (plus kissfft), rebuilt only where the source is newer.
# Sourced by the build_fuzz_*.sh scripts once root and out are set; leaves
# the flags in flags and the object files in objs.
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
       -I"$root/src" -I"$root/tests" -I"$root/bench" -I"${VORANEX_DEPS:-$root/.deps}/kissfft" -Dkiss_fft_scalar=double)
# The objects are shared by every build_fuzz_*.sh script (one compile of the
# sources, whichever script runs first).
objdir="$root/build/fuzz_obj"
mkdir -p "$out" "$objdir"
objs=()
while IFS= read -r src; do
  obj="$objdir/$(echo "${src#$root/}" | tr '/' '_').o"
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ]; then
    clang++ "${flags[@]}" -c "$src" -o "$obj"
  fi
  objs+=("$obj")
done < <(find "$root/src" -name '*.cpp' ! -name '*_win.cpp' ! -name '*_dlg.cpp' | sort)
kiss="${VORANEX_DEPS:-$root/.deps}/kissfft/kiss_fft.c"
# Compiled again only when its source is newer (a new object would relink
# every target of every script).
if [ ! -f "$objdir/kiss_fft.o" ] || [ "$kiss" -nt "$objdir/kiss_fft.o" ]; then
  clang -O1 -g -fsanitize=address,undefined -Dkiss_fft_scalar=double -c "$kiss" -o "$objdir/kiss_fft.o"
fi
objs+=("$objdir/kiss_fft.o")
