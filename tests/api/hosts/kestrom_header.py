"""What the Python hosts take from the public header: record sizes and
field offsets from its assertions, and UTF-16 text arguments."""
import ctypes
import re


def header_value(expression, header_text):
    """A size or offset as the header states it: a number, a constant the
    header defines, or a sum of products that counts pointers
    ("3 * sizeof(void*) + 28")."""
    text = expression.replace("sizeof(void*)", str(ctypes.sizeof(ctypes.c_void_p)))
    text = re.sub(r"[A-Z_][A-Z0-9_]*",
                  lambda name: re.search(rf"#define {name.group(0)} (\d+)", header_text).group(1), text)
    if not re.fullmatch(r"[0-9+* ]+", text):
        raise ValueError(f"unexpected layout expression {expression!r}")
    total = 0
    for term in text.split("+"):
        product = 1
        for factor in term.split("*"):
            product *= int(factor)
        total += product
    return total


def header_layout(header, record):
    """Size and field offsets a record's assertions in the header state."""
    text = open(header, encoding="utf-8").read()
    size = header_value(re.search(rf"sizeof\({record}\) == ([^,]+),", text).group(1), text)
    offsets = {m.group(1): header_value(m.group(2), text)
               for m in re.finditer(rf"KESTROM_OFFSETOF\({record}, (\w+)\) == ([^,]+),", text)}
    return size, offsets


def wide(text):
    """A zero-terminated UTF-16 buffer for a text argument."""
    data = (text + "\0").encode("utf-16-le")
    return ctypes.create_string_buffer(data, len(data))
