#!/usr/bin/env python3
"""Prints the engine's texts of the drive sense codes 200-477 as C++ table rows.

Run once by hand when the table needs regenerating; the output is checked in
to engine/support/errors/EngineErrors.cpp. The descriptions come from the standard
ASC/ASCQ list in Debian's sg3-utils library (package libsgutils2), rewritten
with the engine's case rules. Rows the engine words differently are taken
from OVERRIDES.
"""
import ctypes
import re
import sys

# Engine code -> (ASC, ASCQ); None where the engine has a text of its own.
PAIRS = """
200 00/00; 201 00/06; 202 00/11; 203 00/12; 204 00/13; 205 00/14; 206 00/15; 207 00/16; 208 00/17; 209 02/00;
210 04/00; 211 04/01; 212 04/02; 213 04/03; 214 04/04; 215 04/07; 216 04/08; 217 04/09; 218 05/00; 219 06/00;
220 07/00; 221 08/00; 222 08/01; 223 08/02; 224 08/03; 225 08/04; 226 09/00; 227 09/01; 228 09/02; 229 09/03;
230 09/04; 231 0A/00; 232 0B/00; 233 0B/01; 234 0B/02; 235 0C/00; 236 0C/07; 237 0C/08; 238 0C/09; 239 0C/0A;
240 0D/00; 241 0D/01; 242 0D/02; 243 0D/03; 244 0D/04; 245 0D/05; 246 11/00; 247 11/01; 248 11/02; 249 11/05;
250 11/06; 251 11/0D; 252 11/0E; 253 11/0F; 254 11/10; 255 11/11; 256 14/00; 257 14/01; 258 15/00; 259 15/01;
260 15/02; 261 17/00; 262 17/01; 263 17/02; 264 17/03; 265 17/04; 266 17/05; 267 17/07; 268 17/08; 269 17/09;
270 18/00; 271 18/01; 272 18/02; 273 18/03; 274 18/04; 275 18/05; 276 18/06; 277 18/08; 278 1A/00; 279 1B/00;
280 1D/00; 281 20/00; 282 21/00; 283 21/01; 284 21/02; 285 24/00; 286 24/01; 287 25/00; 288 26/00; 289 26/01;
290 26/02; 291 26/03; 292 26/04; 293 26/05; 296 26/08; 297 26/09; 298 26/0A; 299 26/0B; 300 26/0C; 301 26/0D;
302 27/00; 303 27/01; 305 27/02; 306 27/03; 307 27/04; 308 --; 309 28/00; 310 28/01; 311 29/00; 312 29/01;
313 29/02; 314 29/03; 315 29/04; 316 29/05; 317 29/06; 318 2A/00; 319 2A/01; 320 2A/02; 321 2A/03; 322 2A/04;
323 2A/05; 324 2B/00; 325 2C/00; 326 2C/03; 327 2C/04; 328 2C/06; 329 2E/00; 330 2F/00; 331 30/00; 332 30/01;
333 30/02; 334 30/03; 335 30/04; 336 30/05; 337 30/06; 338 30/07; 339 30/08; 340 30/09; 341 30/10; 342 31/00;
343 31/01; 344 31/02; 345 34/00; 346 35/00; 347 35/01; 348 35/02; 349 35/03; 350 35/04; 351 37/00; 352 39/00;
353 3A/00; 354 3A/01; 355 3A/02; 356 3A/03; 357 3A/04; 358 3B/0D; 359 3B/0E; 360 3B/0F; 361 3B/11; 362 3B/12;
363 3B/13; 364 3B/14; 365 3B/15; 366 3B/16; 367 3D/00; 368 3E/00; 369 3E/01; 370 3E/02; 371 3E/03; 372 3E/04;
373 3F/00; 374 3F/01; 375 3F/02; 376 3F/03; 377 3F/04; 378 3F/05; 379 3F/06; 380 3F/07; 381 3F/08; 382 3F/09;
383 3F/0A; 384 3F/0B; 385 3F/0C; 386 3F/0D; 387 3F/0E; 388 3F/0F; 389 3F/10; 390 3F/11; 391 43/00; 392 44/00;
393 45/00; 394 46/00; 395 47/00; 396 47/01; 397 47/02; 398 47/03; 399 47/04; 400 48/00; 401 49/00; 402 4A/00;
403 4B/00; 404 4C/00; 405 4E/00; 410 55/02; 411 55/03; 412 55/04; 413 57/00; 414 5A/00; 415 5A/01; 416 5A/02;
417 5A/03; 418 5B/00; 419 5B/01; 420 5B/02; 421 5B/03; 422 5D/00; 424 5D/02; 425 5D/03; 426 5D/FF; 427 5E/00;
428 5E/01; 429 5E/02; 430 5E/03; 431 5E/04; 432 63/00; 433 63/01; 434 64/00; 435 64/01; 436 65/00; 437 6F/00;
438 6F/01; 439 6F/02; 440 6F/03; 441 6F/04; 442 6F/05; 443 72/00; 444 72/01; 445 72/02; 446 72/03; 447 72/04;
448 72/05; 449 73/00; 450 73/01; 451 73/02; 452 73/03; 453 73/04; 454 73/05; 455 73/06; 456 --; 457 FF/01;
458 FF/02; 459 --; 460 53/00; 461 53/02; 462 0B/03; 463 0B/04; 464 21/03; 465 22/00; 466 28/02; 467 30/11;
468 35/05; 469 55/00; 470 72/06; 471 72/07; 472 73/10; 473 73/11; 474 73/17; 475 6F/06; 476 6F/07; 477 --
"""

# The engine's own wording of some rows, kept exactly.
OVERRIDES = {
    200: "No additional sense information",
    210: "Logical unit not ready, cause not reportable",
    212: "Logical unit not ready, initializing comand required",
    224: "Logical unit communication crc error (ultra-dma/32)",
    249: "l-ec uncorrectable error",
    308: "Conditional write protect",
    387: "Reported luns data has changed.",
    434: "llegal mode for this track",
    441: "Medium region code is mismatched to logical unit region.",
    442: "Drive region must be permanent/region reset count error.",
    451: "Power calibration area is full.",
    454: "Program memory area is full.",
    456: "Erase disc before writing.",
    457: "The discs are not identical.",
    458: "Invalid write speed.",
    459: "The disc is not writable with current write method.",
    460: "Medium load or eject failed.",
    461: "Medium removal prevented.",
    463: "Warning \u2013 background pre-scan detected medium error",
    469: "System resource failture",
    470: "RMZ extention is not allowed",
    474: "RDZ is full ",
    477: "Medium not writable ",
}

UPPER = ["I/O", "SCSI", "CDB", "LVD", "RMA", "PMA", "RMZ", "RDZ"]
LOWER = ["crc", "l-ec", "circ", "upc/ean", "isrc"]


def engine_case(text):
    text = text.lower()
    text = text[:1].upper() + text[1:]
    for word in UPPER:
        text = re.sub(r"(?<![A-Za-z])" + re.escape(word.lower()) + r"(?![A-Za-z])", word, text, flags=re.I)
    for word in LOWER:
        text = re.sub(r"(?<![A-Za-z])" + re.escape(word) + r"(?![A-Za-z])", word, text, flags=re.I)
    return text


def main():
    lib = ctypes.CDLL("libsgutils2.so")
    lib.sg_get_asc_ascq_str.restype = ctypes.c_char_p
    lib.sg_get_asc_ascq_str.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_char_p]
    buffer = ctypes.create_string_buffer(256)
    for item in PAIRS.replace("\n", " ").split(";"):
        code, pair = item.split()
        code = int(code)
        if code in OVERRIDES:
            text = OVERRIDES[code]
        else:
            if pair == "--":
                sys.exit(f"code {code} has no pair and no text")
            asc, ascq = (int(x, 16) for x in pair.split("/"))
            text = lib.sg_get_asc_ascq_str(asc, ascq, len(buffer), buffer).decode()
            text = text.removeprefix("Additional sense: ")
            if "ASC=" in text or "ascq=" in text.lower():
                sys.exit(f"code {code}: no standard description for {pair}: {text}")
            text = engine_case(text)
        escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\u2013", "\\u2013")
        print(f'    {{{code}, u"{escaped}"}},')


if __name__ == "__main__":
    main()
