"""Small helpers shared by the seed generators: SQL literals and INSERT
statements with several rows."""


def lit(v):
    if v is None:
        return "NULL"
    if isinstance(v, bool):
        return "1" if v else "0"
    if isinstance(v, int):
        return str(v)
    if isinstance(v, float):
        return repr(round(v, 6))
    return "'" + str(v).replace("'", "''") + "'"


def insert(table, columns, rows, chunk=200):
    """INSERT INTO table (columns) VALUES (...), (...); in chunks."""
    out = []
    rows = list(rows)
    for i in range(0, len(rows), chunk):
        part = rows[i:i + chunk]
        out.append("INSERT INTO %s (%s) VALUES\n%s;\n" % (
            table, ", ".join(columns),
            ",\n".join("  (" + ", ".join(lit(v) for v in r) + ")" for r in part)))
    return "".join(out)


def header(text):
    return "".join("-- " + line + "\n" if line else "--\n" for line in text.strip().split("\n")) + "\n"
