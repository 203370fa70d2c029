-- Functions shared by every other script.
-- Every statement can run again on a database where it already ran.

-- Rounding of shares, percentages and amounts: half away from zero.
CREATE OR REPLACE FUNCTION arrondis(v numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT round(v, 2) $$;

CREATE OR REPLACE FUNCTION arrondis4(v numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT round(v, 4) $$;
