# help2man runs this through a wrapper the build writes, in place of a
# program: "perl help_for_man.pl PROGRAM OPTION..." runs PROGRAM with OPTION...
# and passes on its output and exit status. The --help text is laid out the
# way help2man reads it, every word kept:
# - the "usage:" lines become one "Usage:" line and one "  or:" line per form
#   of the command, which help2man turns into the SYNOPSIS;
# - a description that goes on below its option's line is indented like its
#   first line, so help2man keeps it as one paragraph.
use strict;
use warnings;

my ($program, @options) = @ARGV;
open(my $output, '-|', $program, @options) or die "$program: $!\n";
my @lines = <$output>;
close($output);
my $status = $? >> 8 || ($? ? 1 : 0);
unless (grep { $_ eq '--help' } @options) {
  print @lines;
  exit $status;
}

# "usage: NAME ARGS", its lines indented at least as far as NAME: a line
# starting with NAME is a further form, any other goes on the form above.
if (@lines && $lines[0] =~ /^(usage:\s+)(\S+)\s+(.*?)\s*$/i) {
  my ($indent, $name) = (length $1, $2);
  my @forms = ("$name $3");
  shift @lines;
  while (@lines && $lines[0] =~ /^(\s+)(\S.*?)\s*$/ && length $1 >= $indent) {
    my $text = $2;
    shift @lines;
    if ($text =~ /^\Q$name\E(\s|$)/) {
      push @forms, $text;
    } else {
      $forms[-1] .= " $text";
    }
  }
  print "Usage: ", shift @forms, "\n";
  print "  or: $_\n" for @forms;
  print "\n";
}

my $column = 0;  # where the description on the option line above starts
for (@lines) {
  if (/^( {1,10}[+-]\S.*?  +)(?!-)\S/) {
    $column = length $1;
  } elsif ($column && /^ +(?![+-])(\S.*)$/s) {
    $_ = ' ' x $column . $1;
  } else {
    $column = 0;
  }
  print;
}
exit $status;
