#!/usr/bin/env perl
# The headline figures of a `make bench` run beside their goals, read from the
# JSON files the benchmark programs wrote (--benchmark_out). A figure whose
# benchmark did not run, or does not exist yet, reads "n/a". With repetitions
# the median is taken.
#
#   perl bench/summary.pl build/bench-results/*.json
use strict;
use warnings;
use JSON::PP;

my %runs;  # benchmark name => its result (the median when repeated)
for my $file (@ARGV) {
    open(my $fh, '<', $file) or next;
    local $/;
    my $text = <$fh>;
    close $fh;
    # A counter with nothing to count (a deviation of one run) is written as a
    # bare NaN or inf, which is not JSON.
    $text =~ s/(:\s*)-?(?:nan|inf|infinity)\b/${1}null/gi;
    my $doc = eval { decode_json($text) };
    if (!$doc) {
        warn "summary: $file is not readable JSON\n";
        next;
    }
    for my $b (@{ $doc->{benchmarks} || [] }) {
        my $name = $b->{run_name} // $b->{name};
        if (($b->{run_type} // '') eq 'aggregate') {
            $runs{$name} = $b if ($b->{aggregate_name} // '') eq 'median';
        } elsif (!exists $runs{$name} || ($runs{$name}{run_type} // '') ne 'aggregate') {
            # Without repetitions the one run stands; with them the median wins.
            $runs{$name} = $b;
        }
    }
}

my %per_ns = (ns => 1, us => 1e3, ms => 1e6, s => 1e9);

# The run's time in nanoseconds: processor time, except for benchmarks that
# time themselves (manual time), where the wall time is the measured part.
sub nanos {
    my ($b) = @_;
    my $t = $b->{name} =~ m{/manual_time} ? $b->{real_time} : $b->{cpu_time};
    return $t * ($per_ns{ $b->{time_unit} // 'ns' } // 1);
}

sub find {
    my ($name) = @_;
    return $runs{$name} // $runs{"$name/manual_time"};
}

# Each row: what, how to get the figure from a run, its unit, the goal, and
# whether more is better.
my @rows = (
    ['ten-player matches a second, per core', 'BM_WholeMatch/10', sub { 1e9 / nanos($_[0]) }, '/s', 200_000, 1],
    ['four-player matches a second, per core', 'BM_WholeMatch/4', sub { 1e9 / nanos($_[0]) }, '/s', 500_000, 1],
    ['parse and dispatch of a seating message', 'BM_ParseTypicalMessage', sub { nanos($_[0]) }, 'ns', 100, 0],
    ['building a sign-in', 'BM_BuildSignIn', sub { nanos($_[0]) }, 'ns', 100, 0],
    ['framing, share of a plain copy', 'BM_FrameReaderInPlace/4096', sub { $_[0]{vs_memcpy} }, 'x', 0.5, 1],
    ['software frame, busiest table', 'BM_BusyMatchFrameSoftware', sub { nanos($_[0]) / 1e6 }, 'ms', 4, 0],
    ['software frame, 500-line chat', 'BM_BusyMatchFrameSoftwareLongChat', sub { nanos($_[0]) / 1e6 }, 'ms', 5, 0],
    ['draws while idle, ten seconds', 'BM_IdleDraws', sub { $_[0]{draws} }, '', 0, 0],
);

sub show {
    my ($v, $unit) = @_;
    return 'n/a' unless defined $v;
    my $n = ($v >= 1000 || $v == int($v)) ? sprintf('%.0f', $v)
          : $v >= 10 ? sprintf('%.1f', $v)
          : sprintf('%.2f', $v);
    1 while $n =~ s/^(\d+)(\d{3})/$1,$2/;
    return $unit eq '' ? $n : $unit eq 'x' ? "${n}x" : "$n $unit";
}

my @lines;
for my $r (@rows) {
    my ($what, $name, $get, $unit, $goal, $more) = @$r;
    my $b = find($name);
    my $v = defined $b ? $get->($b) : undef;
    my $verdict = !defined $v ? '' : ($more ? $v >= $goal : $v <= $goal) ? 'met' : 'not yet';
    my $goalText = ($more ? 'at least ' : 'at most ') . show($goal, $unit);
    push @lines, [$what, show($v, $unit), $goalText, $verdict];
}

my @w = (0, 0, 0, 0);
for my $l (['figure', 'now', 'goal', ''], @lines) {
    for my $i (0 .. 3) { $w[$i] = length $l->[$i] if length $l->[$i] > $w[$i] }
}
my $fmt = "%-$w[0]s  %$w[1]s  %-$w[2]s  %s\n";
print "\nSummary\n";
printf $fmt, 'figure', 'now', 'goal', '';
printf $fmt, '-' x $w[0], '-' x $w[1], '-' x $w[2], '';
printf $fmt, @$_ for @lines;
