# The benchmarks' corpus of drawings, sourced by the scripts that go over it:
# the sample, random records from fixed seeds, the benchmarks' large and long
# drawings, and every shape the format allows on every kind of sheet (none,
# small, the largest, ordinary).
#
#   MakeCorpusDrawings MAKE_SAMPLE SEEDS   makes the folder `work` (removed
#                                          when the script exits) and fills
#                                          the array `drawings`
MakeCorpusDrawings() {
  local make_sample=$1 seeds=$2 seed
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  drawings=("$here/samples/sample.dwg")
  for ((seed = 1; seed <= seeds; ++seed)); do
    "$make_sample" "$work/random$seed.dwg" $((seed * 37 % 400 + 1)) random "$seed"
    drawings+=("$work/random$seed.dwg")
  done
  "$make_sample" "$work/large.dwg" 20000
  "$make_sample" "$work/long.dwg" 20000 long
  drawings+=("$work/large.dwg" "$work/long.dwg")
  for seed in 5 1 2 3; do
    "$make_sample" "$work/any$seed.dwg" 3000 any "$seed"
    drawings+=("$work/any$seed.dwg")
  done
}
