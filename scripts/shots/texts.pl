#!/usr/bin/env perl
# Replaces each @T:KEY@ (or @T:KEY1|KEY2@) in a shot script with a piece of
# that key's text in the run's language file, so that one script waits for
# the same phase in every language:
#   texts.pl LANGUAGE_FILE <SCRIPT >SCRIPT_OUT
# A name the message puts in ({0}) is written as <color=...>name</color>, so
# the piece keeps the tag beside it: "Lider <color=" is the leader's message,
# never the "Lider için oy ver" before it. With several keys, the piece is the
# longest one all their texts share (one defender or two). A key the file
# lacks fails the run.
use strict;
use warnings;
use utf8;
binmode STDIN,  ':encoding(UTF-8)';
binmode STDOUT, ':encoding(UTF-8)';

my ($file) = @ARGV;
open(my $fh, '<:encoding(UTF-8)', $file) or die "texts.pl: cannot read $file\n";
my %text;
while (my $line = <$fh>) {
    $line =~ s/\r?\n\z//;
    my ($key, $value) = split /;/, $line, 2;
    $text{$key} = $value if defined $value && $key ne '';
}
close $fh;

# The text with every {n} as a name tag whose name is a \x01 no piece may hold.
sub marked {
    my ($key) = @_;
    die "texts.pl: $key is not in $file\n" unless exists $text{$key};
    (my $t = $text{$key}) =~ s/\{\d+\}/<color=\x01<\/color>/g;
    return $t;
}

sub piece {
    my @texts = map { marked($_) } split /\|/, $_[0];
    my $first = shift @texts;
    my $best  = '';
    for my $i (0 .. length($first) - 1) {
        for my $len (reverse(length($best) + 1 .. length($first) - $i)) {
            my $s = substr($first, $i, $len);
            next if $s =~ /\x01/;
            next if grep { index($_, $s) < 0 } @texts;
            $best = $s;
            last;
        }
    }
    $best =~ s/^\s+|\s+$//g;
    die "texts.pl: $_[0] share no text in $file\n" if $best eq '';
    return $best;
}

while (my $line = <STDIN>) {
    $line =~ s/\@T:([A-Za-z0-9_|]+)\@/piece($1)/ge;
    print $line;
}
