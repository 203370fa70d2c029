-- Functions shared by every other script.
-- Every statement can run again on a database where it already ran.

-- Rounding of shares, percentages and amounts: half away from zero
-- (round() on numeric), to 2 decimals and, for amounts, to 4.
CREATE OR REPLACE FUNCTION arrondis(v numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT round(v, 2) $$;

CREATE OR REPLACE FUNCTION arrondis4(v numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT round(v, 4) $$;

-- Shares and amounts are stored as double precision: the same rounding,
-- on the decimal value of the double.
CREATE OR REPLACE FUNCTION arrondis(v double precision) RETURNS numeric
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT round(v::numeric, 2) $$;

CREATE OR REPLACE FUNCTION arrondis4(v double precision) RETURNS numeric
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT round(v::numeric, 4) $$;
