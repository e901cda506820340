#!/usr/bin/env python3
"""Writes the seed corpus of the korfit program's input reader harness
(corpus/korfit_input/): the first byte chooses the columns (2 + b % 6 of
them; bit 7 set: 32-bit integers; bit 6 set: a second byte of reading
options follows: bits 0-2 the separator (0 auto, then , ; tab blanks |),
bit 3 decimal commas, bits 4-5 lines to skip, bit 6 every column by number
in reverse, bit 7 columns by header name c0 c1 ...), the rest is the text.
The files it writes are committed."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

SEEDS = {
    "points": (0, b"# points\nx y\n1 2\n3.5, -4e3\n\n5\t6  # note\n"),
    "weighted_csv": (1, b"x,y,w\n1,2,0.5\n3,4,1\n"),
    "pairs": (2, b"1 2 3 4\n5 6 7 8\r\n"),
    "lines": (3, b"0 0 1 0 0\n1 1 0 1 -2\n"),
    "fixed_point": (0x80, b"256 512\n-2147483648 2147483647\n"),
    "errors_empty_field": (0, b"1,,2\n"),
    "errors_trailing_comma": (0, b"1,2,\n"),
    "errors_not_finite": (0, b"nan inf\n"),
    "errors_out_of_range": (0, b"1e999 1\n"),
    "errors_integer_range": (0x80, b"2147483648 0\n"),
    "errors_fraction_in_integer": (0x80, b"1.5 2\n"),
    "errors_columns": (1, b"1 2\n"),
    "no_final_newline": (0, b"1 2\n3 4"),
    "binary": (0, bytes(range(256))),
    "options_semicolon_decimal_comma": (0x40, bytes([0x0A]) + b"x;y\n1,5;2,5;\n-3;4e2\n"),
    "options_auto_semicolon": (0x40, bytes([0x00]) + b"1;2\n3;4\n"),
    "options_skip_two": (0x40, bytes([0x20]) + b"title\nunit\nx y\n1 2\n"),
    "options_columns_by_number": (0x40, bytes([0x40]) + b"1,2,3\n4,5\n"),
    "options_columns_by_name": (0x40, bytes([0x81]) + b"c1,c0,z\n1,2,3\n"),
    "options_names_without_header": (0x40, bytes([0x80]) + b"1 2\n"),
    "options_pipe_trailing": (0x40, bytes([0x05]) + b"1|2|\n3||4\n"),
}


def main():
    path = os.path.join(HERE, "corpus", "korfit_input")
    os.makedirs(path, exist_ok=True)
    for name, (selector, text) in SEEDS.items():
        with open(os.path.join(path, name), "wb") as f:
            f.write(bytes([selector]) + text)


if __name__ == "__main__":
    main()
