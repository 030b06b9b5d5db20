#!/usr/bin/env python3
"""Writes the demo device's address book to standard output: a few hundred vCards as phones export
them (3.0, some 2.1 with quoted-printable names), with mobile, home, work and car numbers. The same
file every time, so the demo's keypad search always finds the same people."""
import random
import sys

FIRST = ["Anna", "Ben", "Carla", "David", "Elena", "Felix", "Greta", "Hugo", "Ida", "Jonas", "Katrin",
         "Lukas", "Mia", "Noah", "Olga", "Paul", "Quentin", "Rosa", "Simon", "Tanja", "Ulrich", "Vera",
         "Walter", "Xenia", "Yusuf", "Zoe", "Amelie", "Bruno", "Chiara", "Emil", "Frieda", "Gustav",
         "Hanna", "Igor", "Jana", "Karl", "Lena", "Moritz", "Nina", "Oskar"]
LAST = ["Abel", "Bauer", "Claussen", "Dietrich", "Eckert", "Fischer", "Graf", "Hoffmann", "Imhof",
        "Jansen", "Keller", "Lang", "Meyer", "Neumann", "Ostermann", "Peters", "Quast", "Richter",
        "Schmidt", "Thalmann", "Ulm", "Vogel", "Wagner", "Yilmaz", "Zimmermann", "Brandt", "Engel",
        "Frank", "Hartmann", "Krüger", "Lehmann", "Möller", "Schäfer", "Weiß"]
COMPANIES = ["Garage Brandt", "Taxi Zentrale", "Pizzeria Roma", "Autohaus Süd", "Praxis Dr. Lang",
             "Pannenhilfe", "Hotel am Markt", "Reifen Keller", "Büro", "Kindergarten Sonnenschein"]


def number(rng, prefix):
    return prefix + "".join(str(rng.randrange(10)) for _ in range(rng.choice((7, 8))))


def quoted_printable(text):
    return "".join(c if c.isascii() and c not in "=" else "".join("=%02X" % b for b in c.encode("utf-8"))
                   for c in text)


def person(rng, index):
    first, last = rng.choice(FIRST), rng.choice(LAST)
    tels = [("CELL", number(rng, "+49 17" + str(rng.randrange(10)) + " "))]
    if rng.random() < 0.5:
        tels.append(("HOME", number(rng, "089 ")))
    if rng.random() < 0.3:
        tels.append(("WORK", number(rng, "+49 89 ")))
    if rng.random() < 0.05:
        tels.append(("CAR", number(rng, "+49 160 ")))
    rng.shuffle(tels)
    if index % 7 == 0:
        lines = ["BEGIN:VCARD", "VERSION:2.1",
                 "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:%s;%s;;;" % (quoted_printable(last), quoted_printable(first)),
                 "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:%s" % quoted_printable(first + " " + last)]
        lines += ["TEL;%s:%s" % (kind, tel) for kind, tel in tels]
    else:
        lines = ["BEGIN:VCARD", "VERSION:3.0", "N:%s;%s;;;" % (last, first), "FN:%s %s" % (first, last)]
        lines += ["TEL;TYPE=%s,VOICE:%s" % (kind, tel) for kind, tel in tels]
    return lines + ["END:VCARD"]


def company(rng, name):
    return ["BEGIN:VCARD", "VERSION:3.0", "N:%s;;;;" % name, "FN:%s" % name, "ORG:%s" % name,
            "TEL;TYPE=WORK:%s" % number(rng, "089 "), "END:VCARD"]


def main():
    rng = random.Random(20261219)
    cards = [person(rng, i) for i in range(300)] + [company(rng, name) for name in COMPANIES]
    out = sys.stdout.buffer
    for card in cards:
        out.write(("\r\n".join(card) + "\r\n").encode("utf-8"))


if __name__ == "__main__":
    main()
