#!/usr/bin/env python3
"""Writes drive.nmea: a morning drive through Munich, from Muenchner Freiheit down Leopoldstrasse and
Ludwigstrasse to Odeonsplatz, then west along Brienner Strasse to Stiglmaierplatz, as a receiver logs it
at one fix a second (RMC, GGA and GSA each second, the satellites in view (GSV) every fifth). Traffic lights, a slow roundabout and the
parking at the end give the stops. The output is deterministic; run it again after changing the route."""

import math
import sys

# (latitude, longitude, speed limit km/h on the leg that ends here, seconds stopped here)
ROUTE = [
    (48.16160, 11.58600, 0, 10),   # Muenchner Freiheit, engine started
    (48.15630, 11.58500, 50, 18),  # Leopoldstrasse at Giselastrasse, red light
    (48.15240, 11.58220, 50, 0),   # Siegestor
    (48.15020, 11.58060, 45, 0),   # Ludwigstrasse at the university
    (48.14540, 11.57850, 50, 22),  # Von-der-Tann-Strasse, red light
    (48.14240, 11.57720, 40, 0),   # Odeonsplatz
    (48.14300, 11.57400, 15, 0),   # turn into Brienner Strasse
    (48.14470, 11.56830, 40, 0),   # Karolinenplatz
    (48.14540, 11.56560, 20, 8),   # round the obelisk, give way
    (48.14580, 11.56450, 40, 0),   # Koenigsplatz
    (48.14750, 11.55880, 45, 45),  # Stiglmaierplatz, parked
]
ACCELERATION = 1.4  # m/s^2
DECELERATION = 2.0
EARTH_M = 6371010.0
START = (2026, 6, 12, 7, 45, 0)  # UTC
SATELLITES = [
    "GPGSV,3,1,09,02,41,083,46,05,17,308,41,07,08,344,39,09,22,228,45",
    "GPGSV,3,2,09,13,30,120,40,16,52,200,42,20,11,020,35,27,63,270,44",
    "GPGSV,3,3,09,30,05,160,31",
]


def metres(a, b):
    la1, lo1, la2, lo2 = map(math.radians, (a[0], a[1], b[0], b[1]))
    h = math.sin((la2 - la1) / 2) ** 2 + math.cos(la1) * math.cos(la2) * math.sin((lo2 - lo1) / 2) ** 2
    return 2 * EARTH_M * math.asin(math.sqrt(h))


def course(a, b):
    la1, lo1, la2, lo2 = map(math.radians, (a[0], a[1], b[0], b[1]))
    y = math.sin(lo2 - lo1) * math.cos(la2)
    x = math.cos(la1) * math.sin(la2) - math.sin(la1) * math.cos(la2) * math.cos(lo2 - lo1)
    return (math.degrees(math.atan2(y, x)) + 360) % 360


def checksum(body):
    value = 0
    for ch in body:
        value ^= ord(ch)
    return "$%s*%02X" % (body, value)


def angle(value, degree_digits, positive, negative):
    hemisphere = positive if value >= 0 else negative
    value = abs(value)
    degrees = int(value)
    minutes = (value - degrees) * 60
    return "%0*d%07.4f" % (degree_digits, degrees, minutes), hemisphere


def simulate():
    """One (latitude, longitude, speed m/s, course) per second."""
    fixes = []
    position = ROUTE[0][:2]
    speed = 0.0
    heading = course(ROUTE[0], ROUTE[1])
    fixes += [(position[0], position[1], 0.0, heading)] * ROUTE[0][3]
    for index in range(1, len(ROUTE)):
        target = ROUTE[index]
        limit = target[2] / 3.6
        start = position
        length = metres(start, target)
        travelled = 0.0
        heading = course(start, target)
        # The next leg's limit, so the car only slows for a stop or a slower leg.
        next_limit = 0.0 if target[3] > 0 or index + 1 == len(ROUTE) else ROUTE[index + 1][2] / 3.6
        while length - travelled > 0.5:
            left = length - travelled
            allowed = min(limit, math.sqrt(next_limit ** 2 + 2 * DECELERATION * left))
            if speed < allowed:
                speed = min(allowed, speed + ACCELERATION)
            else:
                speed = max(allowed, speed - DECELERATION)
            # Small, repeatable variation, as a driver holds a speed.
            shown = max(0.0, speed * (1 + 0.03 * math.sin(len(fixes) * 0.7)))
            travelled = min(length, travelled + max(speed, 0.8))
            f = travelled / length
            position = (start[0] + (target[0] - start[0]) * f, start[1] + (target[1] - start[1]) * f)
            fixes.append((position[0], position[1], shown, heading))
        if target[3] > 0:
            speed = 0.0
            fixes += [(position[0], position[1], 0.0, heading)] * target[3]
    return fixes


def main():
    out = sys.stdout if len(sys.argv) < 2 else open(sys.argv[1], "w", newline="")
    year, month, day, hour, minute, second = START
    start = hour * 3600 + minute * 60 + second
    for n, (lat, lon, speed, heading) in enumerate(simulate()):
        t = start + n
        stamp = "%02d%02d%02d.00" % (t // 3600 % 24, t // 60 % 60, t % 60)
        date = "%02d%02d%02d" % (day, month, year % 100)
        la, ns = angle(lat, 2, "N", "S")
        lo, ew = angle(lon, 3, "E", "W")
        knots = speed * 3.6 / 1.852
        hdop = 0.8 + 0.3 * (n % 7) / 6
        out.write(checksum("GPRMC,%s,A,%s,%s,%s,%s,%.1f,%.1f,%s,,,A" % (stamp, la, ns, lo, ew, knots, heading, date))
                  + "\r\n")
        out.write(checksum("GPGGA,%s,%s,%s,%s,%s,1,09,%.1f,519.0,M,47.0,M,," % (stamp, la, ns, lo, ew, hdop)) + "\r\n")
        out.write(checksum("GPGSA,A,3,02,05,07,09,13,16,20,27,30,,,,1.6,%.1f,1.2" % hdop) + "\r\n")
        if n % 5 == 0:
            for part in SATELLITES:
                out.write(checksum(part) + "\r\n")
    if out is not sys.stdout:
        out.close()


if __name__ == "__main__":
    main()
