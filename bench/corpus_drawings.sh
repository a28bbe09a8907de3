# The benchmarks' corpus of drawings, sourced by the scripts that go over it:
# the sample, random records from fixed seeds, the benchmarks' large and long
# drawings, and every shape the format allows on every kind of sheet (none,
# small, the largest, ordinary).
#
#   MakeCorpusDrawings DIR MAKE_SAMPLE SEEDS   fills the array `drawings`
MakeCorpusDrawings() {
  local dir=$1 make_sample=$2 seeds=$3 seed
  drawings=("$here/samples/sample.dwg")
  for ((seed = 1; seed <= seeds; ++seed)); do
    "$make_sample" "$dir/random$seed.dwg" $((seed * 37 % 400 + 1)) random "$seed"
    drawings+=("$dir/random$seed.dwg")
  done
  "$make_sample" "$dir/large.dwg" 20000
  "$make_sample" "$dir/long.dwg" 20000 long
  drawings+=("$dir/large.dwg" "$dir/long.dwg")
  for seed in 5 1 2 3; do
    "$make_sample" "$dir/any$seed.dwg" 3000 any "$seed"
    drawings+=("$dir/any$seed.dwg")
  done
}
