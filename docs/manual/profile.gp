# The band profile of the default settings: grey value against the distance
# from the centre. Called as gnuplot -e "data='FILE'; out='FILE.png'" profile.gp;
# the data file holds "distance grey" lines sampled from the shader.
# Drawn at twice the size of the fonts and lines, so that it prints at 240
# pixels an inch across the page.
set terminal pngcairo size 1800,720 font "DejaVu Sans,22" linewidth 2
set output out
set border 3 lw 1.2
set tics nomirror
set grid ytics lc rgb "#dddddd"
set xrange [0:0.55]
set yrange [-0.15:1.2]
set xtics 0.05
set ytics -0.2, 0.2, 1
set xlabel "distance from the centre (0.5, 0.5)"
set ylabel "grey value"
set key off
set xzeroaxis lt 1 lc rgb "#999999"

# Where the default band table puts its edges (band widths times 0.5 times
# Scale, summed; the fade of the last band over 0.5 x Scale x its Falloff).
edges = "0.075 0.125 0.4 0.5"
do for [i=1:4] {
  x = real(word(edges, i))
  set arrow i from x, graph 0 to x, graph 1 nohead dt 2 lc rgb "#888888"
}
set label 1 "band 1" at 0.0375, 1.13 center
set label 2 "band 2" at 0.1, 1.13 center
set label 3 "fade of band 2 (Falloff 0.55)" at 0.2625, 1.13 center
set label 4 "0 beyond 0.5" at 0.525, 1.13 center

plot data using 1:2 with lines lw 2.5 lc rgb "#5a2a9a"
